/*
 * Provides the wording, range filters and number formats for network status, events and speed
 * tests. The functions work on their arguments alone and are independent of one another.
 */
#include "Tallyvane/Bandwidth/Page/NetworkContent.h"

#include <algorithm>

#include <fmt/format.h>

#include "BandwidthCore/NetworkIdentity.h"

namespace tallyvane::NetworkContent {

// An absent value means no result yet, which is kept apart from a failed check.
std::string connectivityText(const std::optional<bool>& internetAvailable)
{
    if (!internetAvailable)
        return "HTTP check pending";
    return *internetAvailable ? "HTTP check reachable" : "HTTP check failed";
}

std::string identityCaption()
{
    return fmt::format(
        "Public identity uses {}. The current reachability check uses Apple\u2019s HTTP success page; it "
        "is not a packet-loss measurement.",
        NetworkIdentity::kGeolocationHost);
}

std::vector<BandwidthEvent> eventsInRange(const std::vector<BandwidthEvent>& events, Date start, Date end)
{
    std::vector<BandwidthEvent> kept;
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
        [&](const BandwidthEvent& event) { return event.time >= start && event.time < end; });
    // Nothing is sorted by time: reversing gives newest first because the input runs oldest first.
    // speedTestsInRange() below doesn't reverse, since its input is already newest first.
    std::reverse(kept.begin(), kept.end());
    return kept;
}

std::vector<SpeedTestResult> speedTestsInRange(const std::vector<SpeedTestResult>& results, Date start, Date end)
{
    std::vector<SpeedTestResult> kept;
    std::copy_if(results.begin(), results.end(), std::back_inserter(kept),
        [&](const SpeedTestResult& result) { return result.timestamp >= start && result.timestamp < end; });
    return kept;
}

std::array<std::string, 3> speedFigures(const SpeedTestResult& result)
{
    // 93.46 becomes "93.5". A speed of 0 is shown as "0.0", but a latency of 0 or less counts as
    // not measured.
    return { fmt::format("{:.1f}", result.downloadMbps), fmt::format("{:.1f}", result.uploadMbps),
        result.latencyMs > 0 ? fmt::format("{:.1f}", result.latencyMs) : std::string("\u2014") };
}

} // namespace tallyvane::NetworkContent
