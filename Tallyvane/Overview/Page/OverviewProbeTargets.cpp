/*
 * Fills the table of probe destinations from shared host constants and gives status requests 10
 * seconds; members not set here keep their header defaults, such as the router ports and the empty
 * lookup that selects the system resolver.
 */
#include "Tallyvane/Overview/Page/OverviewProbeTargets.h"

#include "MeterCore/OutsideHosts.h"
#include "ModelsCore/ProviderStatusClient.h"

namespace tallyvane {

OverviewProbeTargets OverviewProbeTargets::standard()
{
    OverviewProbeTargets targets;
    const auto& pages = ProviderStatusPages::standard();
    targets.statusPages = { { "Anthropic", pages.claudeHost }, { "OpenAI", pages.codexHost } };
    targets.statusOptions.requestTimeout = std::chrono::seconds(10);
    targets.statusOptions.resourceTimeout = std::chrono::seconds(10);
    targets.internetAddress = OutsideHosts::kPathInternetAddress; // an anycast resolver, near from anywhere
    targets.lookupName = OutsideHosts::kPathLookupName;
    return targets;
}

} // namespace tallyvane
