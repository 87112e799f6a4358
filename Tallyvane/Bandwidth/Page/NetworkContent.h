#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/BandwidthEvent.h"
#include "BandwidthCore/NetworkIdentity.h"
#include "BandwidthCore/SpeedTestResult.h"
#include "MeterCore/Date.h"

// Texts and rows of the bandwidth page's network and speed-test pages. Pure; any thread.
namespace tallyvane::NetworkContent {

// "HTTP check pending", "HTTP check reachable" or "HTTP check failed".
std::string connectivityText(const std::optional<bool>& internetAvailable);
// "Public identity uses <service>. …": the caption under the public identity.
std::string identityCaption();

// The events of [start, end), newest first.
std::vector<BandwidthEvent> eventsInRange(const std::vector<BandwidthEvent>& events, Date start, Date end);

// The results of [start, end) in the store's order (newest first).
std::vector<SpeedTestResult> speedTestsInRange(const std::vector<SpeedTestResult>& results, Date start, Date end);
// Down and up with one decimal, the idle response with one decimal when above 0, else "—".
std::array<std::string, 3> speedFigures(const SpeedTestResult& result);

} // namespace tallyvane::NetworkContent
