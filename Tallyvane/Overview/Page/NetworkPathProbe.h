#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "MeterCore/Clock.h"
#include "Tallyvane/Overview/Page/OverviewProbeTargets.h"
#include "Tallyvane/Overview/ProbeResults.h"

namespace tallyvane {

// Times the local network path: router, internet and one name lookup. Blocking, every wait
// bounded and ended early by the stop; any thread.
namespace NetworkPathProbe {

struct Router {
    std::string address;
    std::string interface;
};
// The IPv4 router of the default route with the lowest metric in a /proc/net/route table, and
// the interface that route leaves by.
std::optional<Router> defaultRouter(std::string_view routeTable);
std::optional<std::string> routerAddress(std::string_view routeTable);

// Whether the interface is down or without carrier (a cable out, the far end of a link gone).
// False when its flags cannot be read.
bool linkDown(const std::string& interface);

// The TCP connect time in milliseconds (monotonic clock) to an address literal, IPv4 or IPv6;
// none when it is refused, unreachable, not a literal or not ready within the time-out.
std::optional<double> connectTime(
    const std::string& address, std::uint16_t port, std::chrono::milliseconds timeout, std::stop_token stop);

// How long one lookup of `name` took, in milliseconds; none when it failed or did not answer
// within the time-out. The lookup runs on a thread of its own, so a resolver that hangs costs
// this call only the time-out; that thread ends whenever the resolver lets it.
std::optional<double> dnsTime(const OverviewProbeTargets& targets, std::stop_token stop);

// Router (each port in turn until one answers; not tried over a link that is down), internet,
// lookup, one after another.
NetworkPath probePath(const OverviewProbeTargets& targets, const Clock& clock, std::stop_token stop);

} // namespace NetworkPathProbe

} // namespace tallyvane
