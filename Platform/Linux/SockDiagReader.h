#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace tallyvane {

// Where a socket is in the kernel's tables: enough to ask for it alone again. Ports and addresses
// in network byte order, as the kernel reports them.
struct TcpSocketAddress {
    std::uint8_t family = 0;
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::array<std::uint32_t, 4> source {};
    std::array<std::uint32_t, 4> destination {};
    std::uint32_t interface = 0;
    bool operator==(const TcpSocketAddress&) const = default;
};

// One TCP socket as the kernel's socket diagnostics report it.
struct TcpSocketCounters {
    std::uint64_t cookie = 0; // unique for the socket's lifetime
    std::uint64_t inode = 0; // links it to a process's file descriptor
    std::uint32_t uid = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesAcked = 0; // sent bytes the peer acknowledged
    // Both ends on a loopback address (127.0.0.0/8, ::1 or their IPv4-mapped forms).
    bool loopback = false;
    TcpSocketAddress address {};
    bool operator==(const TcpSocketCounters&) const = default;
};

// Lists the machine's TCP sockets (IPv4 and IPv6) that have a byte count, through a netlink
// sock_diag dump with the TCP info extension. Every message length is checked before use.
namespace SockDiagReader {

// Far more sockets than a desktop holds; a longer dump fails instead of being cut short, since a
// partial list would make the missing sockets look closed.
inline constexpr std::size_t kMaxSockets = 1'000'000;

// No value when the kernel cannot be asked or answers with an error; Cancelled when stopped.
std::optional<std::vector<TcpSocketCounters>> read(std::stop_token stop = {});

// The sockets of an earlier read that are still there, each asked for alone by its address and
// cookie: a hash lookup each, where a dump walks the kernel's whole connection table (hundreds of
// thousands of buckets on a machine with much memory, however few sockets it holds). A socket
// gone, or left only as a TIME_WAIT entry, is not returned. No value when the kernel cannot be
// asked or answers with another error; Cancelled when stopped.
std::optional<std::vector<TcpSocketCounters>> reread(
    std::span<const TcpSocketCounters> sockets, std::stop_token stop = {});

enum class DumpStep { more, done, failed };

// Walks one received datagram of a dump, appending the sockets of messages that answer
// `sequence`. Lengths in the datagram are checked, never trusted; a message too short for its
// header or for the TCP byte counters is skipped. An orphaned socket reads inode 0.
DumpStep parseDatagram(std::span<const char> datagram, std::uint32_t sequence, std::vector<TcpSocketCounters>& out);

// Walks one reply datagram of a reread, counting in `answers` the messages that answer a
// sequence from `first` to `last` and appending the sockets they carry. `failed` for an error
// other than "no such socket", else `more`. Checked like parseDatagram.
DumpStep parseLookup(std::span<const char> datagram, std::uint32_t first, std::uint32_t last,
    std::vector<TcpSocketCounters>& out, std::size_t& answers);

// Walks one datagram of the socket-destroy multicast groups, appending each destroyed socket's
// final counters (its inode reads 0: the kernel does not send it). Checked like parseDatagram.
void parseDestroyed(std::span<const char> datagram, std::vector<TcpSocketCounters>& out);

// Whether a diag address of `family` is a loopback address.
bool isLoopbackAddress(std::uint8_t family, const std::uint32_t (&address)[4]);

} // namespace SockDiagReader

} // namespace tallyvane
