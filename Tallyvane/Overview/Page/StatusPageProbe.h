#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Tallyvane/Overview/Page/OverviewProbeTargets.h"
#include "Tallyvane/Overview/ProbeResults.h"

namespace tallyvane {

// The providers' public status pages as the overview shows them. Blocking; any thread.
namespace StatusPageProbe {

// What a page that could not be read shows: level unknown, "Status unavailable", no incidents.
ProviderStatus unavailable(std::string name, std::string page);
// None outside 0...3.
std::optional<ProviderStatus::Level> levelFromRaw(int raw);

// The level a page's indicator text stands for: "none" ok, "minor" minor, empty unknown, any other
// (major, critical, maintenance) major.
ProviderStatus::Level levelFromIndicator(std::string_view indicator);

// One summary document through BoundedHTTP (that host only, the targets' byte cap and time-outs,
// no redirects). A transport failure, a status outside 2xx, a body over the cap or a document
// without a "status" object reads "Status unavailable". Never throws but on a stop.
ProviderStatus fetchStatus(
    const OverviewProbeTargets& targets, const OverviewProbeTargets::StatusPage& page, std::stop_token stop);

// Every page of the targets read side by side, sorted by name.
std::vector<ProviderStatus> fetchProviders(const OverviewProbeTargets& targets, std::stop_token stop);

} // namespace StatusPageProbe

// Levels order by raw value: ok < minor < major < unknown.
inline bool operator<(ProviderStatus::Level left, ProviderStatus::Level right)
{
    return static_cast<int>(left) < static_cast<int>(right);
}

} // namespace tallyvane
