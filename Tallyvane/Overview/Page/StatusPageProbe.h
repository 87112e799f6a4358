#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include "Tallyvane/Overview/Page/OverviewProbeRecords.h"
#include "Tallyvane/Overview/Page/OverviewProbeTargets.h"

namespace tallyvane {

// The providers' public status pages as the overview shows them. Blocking; any thread.
namespace StatusPageProbe {

// The level a page's indicator text stands for: "none" ok, "minor" minor, empty unknown, any other
// (major, critical, maintenance) major.
ProbeProviderStatus::Level levelFromIndicator(std::string_view indicator);

// One summary document through BoundedHTTP (that host only, the targets' byte cap and time-outs,
// no redirects). A transport failure, a status outside 2xx, a body over the cap or a document
// without a "status" object reads "Status unavailable". Never throws but on a stop.
ProbeProviderStatus fetchStatus(
    const OverviewProbeTargets& targets, const OverviewProbeTargets::StatusPage& page, std::stop_token stop);

// Every page of the targets read side by side, sorted by name.
std::vector<ProbeProviderStatus> fetchProviders(const OverviewProbeTargets& targets, std::stop_token stop);

} // namespace StatusPageProbe

} // namespace tallyvane
