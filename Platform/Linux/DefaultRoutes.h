#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "MeterCore/FileDescriptor.h"

namespace tallyvane::DefaultRoutes {

// The interfaces that carry a default route of the main table: the machine's way out, whatever
// kind of interface it is (a wired or wireless card, a bridge, a veth pair, a tunnel). Routes that
// are down or that only reject (the kernel's "unreachable" default on lo) do not count.

// From /proc/net/route: a destination and a mask of 00000000.
std::set<std::string> fromIPv4Table(std::string_view text);
// From /proc/net/ipv6_route: the destination ::/0.
std::set<std::string> fromIPv6Table(std::string_view text);

// Reads both tables of a /proc/net folder, each at most kMaxTableBytes, and keeps them open between
// reads: a route may move without any interface coming or going, so a reader that runs every few
// seconds reads them again from their start. A machine without IPv6 has no ipv6_route. One owner
// at a time.
class Reader {
public:
    // A few hundred bytes per route.
    static constexpr std::size_t kMaxTableBytes = 1 << 20;

    explicit Reader(std::filesystem::path procNet)
        : m_procNet(std::move(procNet))
    {
    }

    std::set<std::string> read();

private:
    std::filesystem::path m_procNet;
    FileDescriptor m_ipv4;
    FileDescriptor m_ipv6;
    std::string m_text;
};

} // namespace tallyvane::DefaultRoutes
