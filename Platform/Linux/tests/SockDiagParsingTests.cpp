/*
 * Feeds handmade netlink datagrams to SockDiagReader's parsers without opening a socket. The
 * Datagram builder appends well-formed messages and can then damage a length field of the last
 * one. The tests cover the three parsers, for a dump, for destruction notices and for single
 * lookups: which counters come out, which messages are skipped, and which step the dump and lookup
 * parsers report. A last test checks the loopback decision on its own.
 */
#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>

#include "Platform/Linux/SockDiagReader.h"

using namespace tallyvane;

namespace {

// The request number that the dump parser is told to expect; a message with another number must be
// ignored.
constexpr std::uint32_t kSequence = 7;

// Builds netlink datagrams byte by byte, including broken ones, in an aligned buffer.
class Datagram {
public:
    // One socket message; infoBytes of a tcp_info with the given counters.
    Datagram& socket(std::uint32_t inode, std::uint64_t received, std::uint64_t acked,
        std::size_t infoBytes = sizeof(tcp_info), std::uint32_t sequence = kSequence)
    {
        // The inode doubles as the cookie, so a socket built with 11 parses to 11 in both fields,
        // with uid 1000.
        inet_diag_msg diag {};
        diag.idiag_inode = inode;
        diag.id.idiag_cookie[0] = inode;
        diag.idiag_uid = 1000;
        return message(TCPDIAG_GETSOCK, sequence, diag, received, acked, infoBytes);
    }
    // A destruction as the multicast groups send it: no inode, no uid, sequence 0.
    Datagram& destroyed(std::uint32_t cookie, std::uint64_t received, std::uint64_t acked, bool loopback = false)
    {
        inet_diag_msg diag {};
        diag.idiag_family = AF_INET;
        diag.id.idiag_cookie[0] = cookie;
        diag.id.idiag_src[0] = htonl(loopback ? 0x7f000001 : 0x0a4d0001);
        diag.id.idiag_dst[0] = htonl(loopback ? 0x7f000001 : 0x0a4d0002);
        return message(SOCK_DIAG_BY_FAMILY, 0, diag, received, acked, sizeof(tcp_info));
    }
    // A socket asked for alone, as the kernel answers it.
    Datagram& answer(std::uint32_t cookie, std::uint64_t received, std::uint32_t sequence)
    {
        inet_diag_msg diag {};
        diag.idiag_family = AF_INET6;
        diag.idiag_inode = cookie;
        diag.id.idiag_cookie[0] = cookie;
        diag.id.idiag_sport = htons(40'000);
        diag.id.idiag_dport = htons(443);
        // Only the last of the four address words is set, which makes the addresses ::1 and ::2.
        diag.id.idiag_src[3] = htonl(1);
        diag.id.idiag_dst[3] = htonl(2);
        diag.id.idiag_if = 3;
        return message(SOCK_DIAG_BY_FAMILY, sequence, diag, received, 0, sizeof(tcp_info));
    }
    Datagram& error(int code, std::uint32_t sequence)
    {
        // The kernel reports errors as negative errno values, so ENOENT is written as -ENOENT.
        const nlmsghdr header { NLMSG_LENGTH(sizeof(nlmsgerr)), NLMSG_ERROR, 0, sequence, 0 };
        const nlmsgerr body { -code, {} };
        const std::size_t at = begin(header.nlmsg_len);
        put(at, &header, sizeof(header));
        put(at + NLMSG_HDRLEN, &body, sizeof(body));
        return *this;
    }
    Datagram& control(std::uint16_t type, std::uint32_t sequence = kSequence)
    {
        // The length claims a full error body, but only the header is written. The rest stays zero
        // from the buffer's growth, so an NLMSG_ERROR built here carries error code 0.
        nlmsghdr header { NLMSG_LENGTH(sizeof(nlmsgerr)), type, 0, sequence, 0 };
        put(begin(header.nlmsg_len), &header, sizeof(header));
        return *this;
    }
    // Overwrites a 16- or 32-bit length field of the last message at `offset` from its start.
    template <class Field> Datagram& patch(std::size_t offset, Field value)
    {
        // The buffer keeps its size whatever is written, so the length field can lie about the
        // bytes that follow. Offset 0 is the message's length; NLMSG_LENGTH(sizeof(inet_diag_msg))
        // is the attribute's.
        put(m_last + offset, &value, sizeof(value));
        return *this;
    }
    // A view into this object, valid until the next message is appended or the object ends. A
    // temporary lives to the end of its full expression, so passing bytes() directly to a parser
    // works.
    std::span<const char> bytes() const { return { reinterpret_cast<const char*>(m_words.data()), m_size }; }

private:
    Datagram& message(std::uint16_t type, std::uint32_t sequence, const inet_diag_msg& diag, std::uint64_t received,
        std::uint64_t acked, std::size_t infoBytes)
    {
        tcp_info info {};
        info.tcpi_bytes_received = received;
        info.tcpi_bytes_acked = acked;
        // Layout: netlink header, diag header, attribute header, then the tcp_info bytes.
        // `infoBytes` sets the announced length as well as the space.
        const std::size_t length = NLMSG_LENGTH(sizeof(diag)) + RTA_LENGTH(infoBytes);
        nlmsghdr header { std::uint32_t(length), type, 0, sequence, 0 };
        rtattr attribute { std::uint16_t(RTA_LENGTH(infoBytes)), INET_DIAG_INFO };
        const std::size_t at = begin(length);
        put(at, &header, sizeof(header));
        put(at + NLMSG_HDRLEN, &diag, sizeof(diag));
        put(at + NLMSG_LENGTH(sizeof(diag)), &attribute, sizeof(attribute));
        // A size below the full struct cuts its tail, as an older kernel would send it.
        put(at + NLMSG_LENGTH(sizeof(diag)) + RTA_LENGTH(0), &info, std::min(infoBytes, sizeof(info)));
        return *this;
    }
    std::size_t begin(std::size_t length)
    {
        // Starts the next message at an aligned offset and grows the buffer in whole 8-byte words.
        // A first message of 36 bytes gives m_last 0, m_size 36 and five words. It must run before
        // put(), which does not grow the buffer.
        m_last = NLMSG_ALIGN(m_size);
        m_size = m_last + NLMSG_ALIGN(length);
        m_words.resize((m_size + 7) / 8);
        return m_last;
    }
    void put(std::size_t at, const void* data, std::size_t size)
    {
        std::memcpy(reinterpret_cast<char*>(m_words.data()) + at, data, size);
    }
    std::vector<std::uint64_t> m_words;
    std::size_t m_size = 0;
    std::size_t m_last = 0;
};

// Returns what was collected even when the step is not the expected one, so the caller's own
// checks still run.
std::vector<TcpSocketCounters> parsed(const Datagram& datagram, SockDiagReader::DumpStep expected)
{
    std::vector<TcpSocketCounters> out;
    EXPECT_EQ(SockDiagReader::parseDatagram(datagram.bytes(), kSequence, out), expected);
    return out;
}

// The shortest tcp_info that still holds the received counter whole. The acked counter lies before
// it, so one byte less loses only the received one, yet the whole socket is skipped.
constexpr std::size_t kNeeded = offsetof(tcp_info, tcpi_bytes_received) + 8;

} // namespace

TEST(SockDiagParsing, ReadsCountersAndStopsAtDone)
{
    const auto out = parsed(
        Datagram().socket(11, 500, 70).socket(12, 1, 2, kNeeded).control(NLMSG_DONE), SockDiagReader::DumpStep::done);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (TcpSocketCounters { 11, 11, 1000, 500, 70 }));
    EXPECT_EQ(out[1].bytesReceived, 1u) << "an older kernel's shorter tcp_info still carries the counters";

    // Closed by its process with data unsent: no inode, still counting until it is destroyed.
    const auto orphan = parsed(Datagram().socket(0, 5, 9).control(NLMSG_DONE), SockDiagReader::DumpStep::done);
    ASSERT_EQ(orphan.size(), 1u);
    EXPECT_EQ(orphan[0].inode, 0u);
    EXPECT_EQ(orphan[0].bytesAcked, 9u);
}

TEST(SockDiagParsing, SkipsWhatItCannotTrust)
{
    using Step = SockDiagReader::DumpStep;
    EXPECT_TRUE(parsed(Datagram().socket(11, 5, 5, kNeeded - 1), Step::more).empty()) << "tcp_info too short";
    EXPECT_TRUE(parsed(Datagram().socket(11, 5, 5, sizeof(tcp_info), kSequence + 1), Step::more).empty())
        << "answers another request";
    // Claims 1 MiB, far past the end of the datagram.
    EXPECT_TRUE(parsed(Datagram().socket(11, 5, 5).patch<std::uint32_t>(0, 1 << 20), Step::more).empty())
        << "message longer than the datagram";
    EXPECT_TRUE(parsed(Datagram().socket(11, 5, 5).patch<std::uint32_t>(0, NLMSG_HDRLEN + 4), Step::more).empty())
        << "message shorter than its diag header";
    EXPECT_TRUE(parsed(
        Datagram().socket(11, 5, 5).patch<std::uint16_t>(NLMSG_LENGTH(sizeof(inet_diag_msg)), 0xFFFF), Step::more)
                    .empty())
        << "attribute longer than the message";
    EXPECT_TRUE(
        parsed(Datagram().socket(11, 5, 5).patch<std::uint16_t>(NLMSG_LENGTH(sizeof(inet_diag_msg)), 2), Step::more)
            .empty())
        << "attribute shorter than its own header";
    // The socket before the error is kept and the one after it is not read, so exactly one comes
    // out.
    EXPECT_EQ(parsed(Datagram().socket(11, 5, 5).control(NLMSG_ERROR).socket(12, 5, 5), Step::failed).size(), 1u);
    EXPECT_TRUE(parsed(Datagram(), Step::more).empty());
}

TEST(SockDiagParsing, ReadsTheFinalCountersOfDestroyedSockets)
{
    std::vector<TcpSocketCounters> out;
    // The middle message has the type of a dump answer, which alone excludes it. The other two
    // carry sequence 0, and the last is marked as loopback from its addresses.
    SockDiagReader::parseDestroyed(
        Datagram().destroyed(21, 9'000, 300).socket(22, 1, 1).destroyed(23, 5, 6, true).bytes(), out);
    ASSERT_EQ(out.size(), 2u) << "dump answers are not destructions";
    const auto address = [](std::uint32_t source, std::uint32_t destination) {
        return TcpSocketAddress { AF_INET, 0, 0, { htonl(source) }, { htonl(destination) }, 0 };
    };
    EXPECT_EQ(out[0], (TcpSocketCounters { 21, 0, 0, 9'000, 300, false, address(0x0a4d0001, 0x0a4d0002) }));
    EXPECT_EQ(out[1], (TcpSocketCounters { 23, 0, 0, 5, 6, true, address(0x7f000001, 0x7f000001) }));

    out.clear();
    SockDiagReader::parseDestroyed(Datagram().destroyed(21, 9'000, 300).patch<std::uint32_t>(0, 1 << 20).bytes(), out);
    EXPECT_TRUE(out.empty()) << "message longer than the datagram";
}

TEST(SockDiagParsing, CountsTheAnswersToSocketsAskedForAlone)
{
    using Step = SockDiagReader::DumpStep;
    std::vector<TcpSocketCounters> out;
    std::size_t answers = 0;
    // Requests 5 to 7: one answer with counters, one "no such socket", one of another request.
    EXPECT_EQ(SockDiagReader::parseLookup(
                  Datagram().answer(31, 800, 5).error(ENOENT, 6).answer(32, 1, 9).bytes(), 5, 7, out, answers),
        Step::more);
    EXPECT_EQ(answers, 2u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytesReceived, 800u);
    EXPECT_EQ(out[0].address,
        (TcpSocketAddress { AF_INET6, htons(40'000), htons(443), { 0, 0, 0, htonl(1) }, { 0, 0, 0, htonl(2) }, 3 }))
        << "enough to ask for it again";

    // Only the count is reset. `out` keeps its one socket, so the size check at the end shows that
    // neither of the next two calls added any.
    answers = 0;
    // Unlike ENOENT, a refused permission fails the whole lookup.
    EXPECT_EQ(SockDiagReader::parseLookup(Datagram().error(EPERM, 7).bytes(), 5, 7, out, answers), Step::failed);
    EXPECT_EQ(SockDiagReader::parseLookup(
                  Datagram().answer(33, 1, 5).patch<std::uint32_t>(0, NLMSG_HDRLEN + 4).bytes(), 5, 7, out, answers),
        Step::more);
    EXPECT_EQ(out.size(), 1u) << "a message shorter than its diag header carries nothing";
}

TEST(SockDiagParsing, LoopbackAddresses)
{
    const struct {
        int family;
        const char* address;
        bool loopback;
    } cases[] = {
        { AF_INET, "127.0.0.1", true },
        { AF_INET, "127.255.3.4", true },
        { AF_INET, "128.0.0.1", false },
        { AF_INET, "10.77.0.1", false },
        { AF_INET6, "::1", true },
        { AF_INET6, "::2", false },
        { AF_INET6, "::ffff:127.0.0.1", true },
        { AF_INET6, "::ffff:10.0.0.1", false },
        { AF_INET6, "::127.0.0.1", false }, // IPv4-compatible, not mapped
        { AF_INET6, "fe80::1", false },
    };
    for (const auto& test : cases) {
        // An IPv4 address fills just the first word and an IPv6 address all four, in network byte
        // order; zeroing leaves no stray values in the unused ones.
        std::uint32_t words[4] = {};
        ASSERT_EQ(::inet_pton(test.family, test.address, words), 1) << test.address;
        EXPECT_EQ(SockDiagReader::isLoopbackAddress(std::uint8_t(test.family), words), test.loopback) << test.address;
    }
}
