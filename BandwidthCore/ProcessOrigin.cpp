/*
 * Copies the stored fields except label into a ProcessReading, which place() hands to both
 * ProcessAttribution rules, so daemon and application are judged from the same values.
 */
#include "BandwidthCore/ProcessOrigin.h"

#include "MeterCore/ProcessAttribution.h"

namespace tallyvane {

ProcessReading ProcessOrigin::reading() const
{
    ProcessReading result;
    result.path = path;
    result.cgroup = cgroup;
    result.sandboxApp = sandboxApp;
    result.script = script;
    return result;
}

ProcessPlace ProcessOrigin::place() const
{
    const auto placed = reading();
    return { ProcessAttribution::isDaemon(placed), ProcessAttribution::applicationId(placed) };
}

} // namespace tallyvane
