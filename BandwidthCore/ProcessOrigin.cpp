#include "BandwidthCore/ProcessOrigin.h"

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

} // namespace tallyvane
