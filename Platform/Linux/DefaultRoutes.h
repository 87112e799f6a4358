#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tallyvane::DefaultRoutes {

// The interfaces that carry a default route of the main table: the machine's way out, whatever
// kind of interface it is (a wired or wireless card, a bridge, a veth pair, a tunnel). Routes that
// are down or that only reject (the kernel's "unreachable" default on lo) do not count.

// From /proc/net/route: a destination and a mask of 00000000.
std::set<std::string> fromIPv4Table(std::string_view text);
// From /proc/net/ipv6_route: the destination ::/0.
std::set<std::string> fromIPv6Table(std::string_view text);

} // namespace tallyvane::DefaultRoutes
