#include "Platform/Linux/SockDiagReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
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
        TcpSocketAddress address { diag->idiag_family, diag->id.idiag_sport, diag->id.idiag_dport, {}, {},
            diag->id.idiag_if };
        std::copy(std::begin(diag->id.idiag_src), std::end(diag->id.idiag_src), address.source.begin());
        std::copy(std::begin(diag->id.idiag_dst), std::end(diag->id.idiag_dst), address.destination.begin());
        return TcpSocketCounters { std::uint64_t(diag->id.idiag_cookie[0])
                | std::uint64_t(diag->id.idiag_cookie[1]) << 32,
            diag->idiag_inode, diag->idiag_uid, info.tcpi_bytes_received, info.tcpi_bytes_acked,
            isLoopbackAddress(diag->idiag_family, diag->id.idiag_src)
                && isLoopbackAddress(diag->idiag_family, diag->id.idiag_dst),
            address };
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

// On the heap for the call: a thread-local array would be part of every thread's static TLS
// block, which the C library clears for each thread the program starts, so every thread would
// keep it resident. new char[] is aligned for nlmsghdr.
constexpr std::size_t kBufferSize = 64 * 1024;

std::unique_ptr<char[]> receiveBuffer()
{
    return std::make_unique_for_overwrite<char[]>(kBufferSize);
}

// One whole datagram into `buffer` (kBufferSize bytes); none on an error or a datagram larger than
// the buffer, which would lose messages silently. Cancelled when stopped.
std::optional<std::span<const char>> receive(int fd, char* buffer, const std::stop_token& stop)
{
    while (true) {
        if (stop.stop_requested())
            throw Cancelled();
        iovec part { buffer, kBufferSize };
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(fd, &message, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || (message.msg_flags & MSG_TRUNC) != 0)
            return std::nullopt;
        return std::span<const char>(buffer, std::size_t(got));
    }
}

bool dump(int fd, std::uint32_t sequence, std::vector<TcpSocketCounters>& out, std::stop_token stop)
{
    if (!request(fd, sequence))
        return false;
    const auto buffer = receiveBuffer();
    while (true) {
        const auto datagram = receive(fd, buffer.get(), stop);
        if (!datagram)
            return false;
        switch (parseDatagram(*datagram, sequence, out)) {
        case DumpStep::done:
            return true;
        case DumpStep::failed:
            return false;
        case DumpStep::more:
            break;
        }
    }
}

// Requests sent in one datagram; their answers, one datagram each, stay far below the socket's
// receive buffer.
constexpr std::size_t kLookupsAtOnce = 64;

struct Lookup {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// Asks for `sockets` one by one in one datagram, numbered from `first`, and collects the answers.
bool lookUp(int fd, std::span<const TcpSocketCounters> sockets, std::uint32_t first,
    std::vector<TcpSocketCounters>& out, const std::stop_token& stop)
{
    std::array<Lookup, kLookupsAtOnce> requests {};
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const TcpSocketCounters& socket = sockets[i];
        Lookup& request = requests[i];
        request.header.nlmsg_len = sizeof(Lookup);
        request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        request.header.nlmsg_flags = NLM_F_REQUEST;
        request.header.nlmsg_seq = first + std::uint32_t(i);
        request.body.sdiag_family = socket.address.family;
        request.body.sdiag_protocol = IPPROTO_TCP;
        request.body.idiag_ext = 1u << (INET_DIAG_INFO - 1);
        request.body.idiag_states = ~0u;
        request.body.id.idiag_sport = socket.address.sourcePort;
        request.body.id.idiag_dport = socket.address.destinationPort;
        std::copy(socket.address.source.begin(), socket.address.source.end(), request.body.id.idiag_src);
        std::copy(socket.address.destination.begin(), socket.address.destination.end(), request.body.id.idiag_dst);
        request.body.id.idiag_if = socket.address.interface;
        request.body.id.idiag_cookie[0] = std::uint32_t(socket.cookie);
        request.body.id.idiag_cookie[1] = std::uint32_t(socket.cookie >> 32);
    }
    static_assert(sizeof(Lookup) % NLMSG_ALIGNTO == 0, "requests follow each other without padding");
    const std::size_t bytes = sizeof(Lookup) * sockets.size();
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, requests.data(), bytes, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel))
        != ssize_t(bytes))
        return false;
    const std::uint32_t last = first + std::uint32_t(sockets.size()) - 1;
    const auto buffer = receiveBuffer();
    for (std::size_t answers = 0; answers < sockets.size();) {
        const auto datagram = receive(fd, buffer.get(), stop);
        if (!datagram || parseLookup(*datagram, first, last, out, answers) == DumpStep::failed)
            return false;
    }
    return true;
}

// Whether the socket opened; it then gives up on a kernel that stays silent.
bool ready(const Socket& socket)
{
    if (socket.fd() < 0)
        return false;
    // The kernel answers at once; a silent socket must not hang the caller.
    const timeval timeout { 2, 0 };
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    return true;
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

DumpStep parseLookup(std::span<const char> datagram, std::uint32_t first, std::uint32_t last,
    std::vector<TcpSocketCounters>& out, std::size_t& answers)
{
    return walk(datagram, [&](const nlmsghdr* header) {
        if (header->nlmsg_seq < first || header->nlmsg_seq > last)
            return DumpStep::more;
        if (header->nlmsg_type == NLMSG_ERROR) {
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                return DumpStep::failed;
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            if (error->error != -ENOENT)
                return DumpStep::failed;
            ++answers;
            return DumpStep::more;
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY)
            return DumpStep::more;
        ++answers;
        // A socket left as a TIME_WAIT entry answers without counters: it is gone.
        if (auto counters = parseMessage(header))
            out.push_back(*counters);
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
    const Socket socket;
    if (!ready(socket))
        return std::nullopt;
    std::vector<TcpSocketCounters> sockets;
    if (!dump(socket.fd(), 1, sockets, stop))
        return std::nullopt;
    return sockets;
}

std::optional<std::vector<TcpSocketCounters>> reread(std::span<const TcpSocketCounters> sockets, std::stop_token stop)
{
    std::vector<TcpSocketCounters> found;
    if (sockets.empty())
        return found;
    const Socket socket;
    if (!ready(socket))
        return std::nullopt;
    found.reserve(sockets.size());
    for (std::size_t at = 0; at < sockets.size(); at += kLookupsAtOnce) {
        const auto batch = sockets.subspan(at, std::min(kLookupsAtOnce, sockets.size() - at));
        if (!lookUp(socket.fd(), batch, std::uint32_t(at + 1), found, stop))
            return std::nullopt;
    }
    return found;
}

} // namespace tallyvane::SockDiagReader
