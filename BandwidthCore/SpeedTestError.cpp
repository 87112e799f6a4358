#include "BandwidthCore/SpeedTestError.h"

namespace tallyvane {

SpeedTestError SpeedTestError::failed(const std::string& detail)
{
    return { Kind::failed, detail.empty() ? "Speed test failed" : detail };
}

SpeedTestError SpeedTestError::missingTool()
{
    return { Kind::missingTool, "speedtest-cli is not available on this computer" };
}

SpeedTestError SpeedTestError::invalidJSON()
{
    return { Kind::invalidJSON, "Speed test returned unreadable JSON" };
}

} // namespace tallyvane
