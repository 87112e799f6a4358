#include "Platform/Linux/SockDiagReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "MeterCore/MeterError.h"

namespace tallyvane::SockDiagReader {

namespace {

// States whose sockets are full sockets with counters: not listening, not the TIME_WAIT and
// SYN_RECV mini-sockets, which carry no TCP info.
constexpr std::uint32_t kStates = (1u << 1) /* ESTABLISHED */ | (1u << 2) /* SYN_SENT */ | (1u << 4) /* FIN_WAIT1 */
    | (1u << 5) /* FIN_WAIT2 */ | (1u << 7) /* CLOSE */ | (1u << 8) /* CLOSE_WAIT */ | (1u << 9) /* LAST_ACK */
    | (1u << 11) /* CLOSING */;

// Bytes up to and including tcpi_bytes_received; older kernels send a shorter tcp_info.
constexpr std::size_t kNeededInfo = offsetof(tcp_info, tcpi_bytes_received) + sizeof(std::uint64_t);

class Socket {
public:
    Socket()
        : m_fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The older TCP request walks the socket table once for IPv4 and IPv6 together; the per-family
// request would walk the same table twice.
bool request(int fd, std::uint32_t sequence)
{
    struct {
        nlmsghdr header;
        inet_diag_req body;
    } message {};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = TCPDIAG_GETSOCK;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    message.body.idiag_states = kStates;
    message.body.idiag_ext = 1u << (INET_DIAG_INFO - 1);
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd, &message, sizeof(message), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel))
        == ssize_t(sizeof(message));
}

// The counters of one socket message; no value when it carries no usable TCP info.
std::optional<TcpSocketCounters> parseMessage(const nlmsghdr* header)
{
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return std::nullopt;
    const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    auto remaining = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(inet_diag_msg)));
    // NLMSG_LENGTH is aligned, so the attributes start right there.
    const auto* attribute
        = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(header) + NLMSG_LENGTH(sizeof(inet_diag_msg)));
    for (; RTA_OK(attribute, remaining); attribute = RTA_NEXT(attribute, remaining)) {
        if (attribute->rta_type != INET_DIAG_INFO)
            continue;
        const std::size_t payload = RTA_PAYLOAD(attribute);
        if (payload < kNeededInfo)
            return std::nullopt;
        tcp_info info {};
        std::memcpy(&info, RTA_DATA(attribute), std::min(payload, sizeof(info)));
        return TcpSocketCounters { std::uint64_t(diag->id.idiag_cookie[0])
                | std::uint64_t(diag->id.idiag_cookie[1]) << 32,
            diag->idiag_inode, diag->idiag_uid, info.tcpi_bytes_received, info.tcpi_bytes_acked,
            isLoopbackAddress(diag->idiag_family, diag->id.idiag_src)
                && isLoopbackAddress(diag->idiag_family, diag->id.idiag_dst) };
    }
    return std::nullopt;
}

// Calls `message(header)` for each whole message of the datagram until it returns a step other
// than `more`.
template <class Message> DumpStep walk(std::span<const char> datagram, Message&& message)
{
    // The caller's buffer is aligned for nlmsghdr; a datagram is never near INT_MAX bytes.
    auto remaining = int(std::min<std::size_t>(datagram.size(), 1u << 30));
    // The netlink walking macros mix signed and unsigned operands by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
    for (auto* header = reinterpret_cast<const nlmsghdr*>(datagram.data()); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
        if (const auto step = message(header); step != DumpStep::more)
            return step;
    }
#pragma GCC diagnostic pop
    return DumpStep::more;
}

bool dump(int fd, std::uint32_t sequence, std::vector<TcpSocketCounters>& out, std::stop_token stop)
{
    if (!request(fd, sequence))
        return false;
    // On the heap for the call: a thread-local array would be part of every thread's static TLS
    // block, which the C library clears for each thread the program starts, so every thread would
    // keep it resident. new char[] is aligned for nlmsghdr.
    constexpr std::size_t kBufferSize = 64 * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    while (true) {
        if (stop.stop_requested())
            throw Cancelled();
        iovec part { buffer.get(), kBufferSize };
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(fd, &message, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // A datagram larger than the buffer would lose messages silently.
        if (got <= 0 || (message.msg_flags & MSG_TRUNC) != 0)
            return false;
        switch (parseDatagram(std::span<const char>(buffer.get(), std::size_t(got)), sequence, out)) {
        case DumpStep::done:
            return true;
        case DumpStep::failed:
            return false;
        case DumpStep::more:
            break;
        }
    }
}

} // namespace

bool isLoopbackAddress(std::uint8_t family, const std::uint32_t (&address)[4])
{
    const auto v4Loopback = [](std::uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; };
    if (family == AF_INET)
        return v4Loopback(address[0]);
    if (family != AF_INET6 || address[0] != 0 || address[1] != 0)
        return false;
    if (address[2] == 0)
        return address[3] == htonl(1); // ::1
    return address[2] == htonl(0xffff) && v4Loopback(address[3]); // ::ffff:127.x.y.z
}

DumpStep parseDatagram(std::span<const char> datagram, std::uint32_t sequence, std::vector<TcpSocketCounters>& out)
{
    return walk(datagram, [&](const nlmsghdr* header) {
        if (header->nlmsg_seq != sequence)
            return DumpStep::more;
        if (header->nlmsg_type == NLMSG_DONE)
            return DumpStep::done;
        if (header->nlmsg_type == NLMSG_ERROR)
            return DumpStep::failed;
        if (header->nlmsg_type != TCPDIAG_GETSOCK)
            return DumpStep::more;
        // An orphaned socket (inode 0: closed by its process, still sending) is kept too: it goes on
        // counting for its last owner until the kernel destroys it.
        if (auto counters = parseMessage(header)) {
            if (out.size() >= kMaxSockets)
                return DumpStep::failed;
            out.push_back(*counters);
        }
        return DumpStep::more;
    });
}

void parseDestroyed(std::span<const char> datagram, std::vector<TcpSocketCounters>& out)
{
    walk(datagram, [&](const nlmsghdr* header) {
        if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY && out.size() < kMaxSockets) {
            if (auto counters = parseMessage(header))
                out.push_back(*counters);
        }
        return DumpStep::more;
    });
}

std::optional<std::vector<TcpSocketCounters>> read(std::stop_token stop)
{
    Socket socket;
    if (socket.fd() < 0)
        return std::nullopt;
    // The kernel answers at once; a silent socket must not hang the caller.
    const timeval timeout { 2, 0 };
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::vector<TcpSocketCounters> sockets;
    if (!dump(socket.fd(), 1, sockets, stop))
        return std::nullopt;
    return sockets;
}

} // namespace tallyvane::SockDiagReader
