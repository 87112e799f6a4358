/*
 * Builds the speed test's exceptions through named factories, each pairing a kind with a finished
 * sentence. toolFailed does the real work: it peels the wrapping off the tool's last error line
 * and falls back to failed when nothing is left.
 */
#include "BandwidthCore/SpeedTestError.h"

namespace tallyvane {

SpeedTestError SpeedTestError::failed(const std::string& detail)
{
    return { Kind::failed, detail.empty() ? "Speed test failed" : detail };
}

SpeedTestError SpeedTestError::toolFailed(std::string_view said)
{
    const auto strip = [&said](std::string_view front, std::string_view back = {}) {
        // The size check keeps front and back from sharing characters, which would make the length
        // below wrap around.
        if (!said.starts_with(front) || !said.ends_with(back) || said.size() < front.size() + back.size())
            return false;
        said = said.substr(front.size(), said.size() - front.size() - back.size());
        return true;
    };
    // "ERROR: <urlopen error [Errno -3] No route>" loses "ERROR: ", then the urlopen brackets,
    // then the errno, and ends as "Speed test failed: No route."
    strip("ERROR: ");
    if (strip("<urlopen error ", ">") && said.starts_with("[Errno"))
        if (const auto end = said.find("] "); end != std::string_view::npos)
            said.remove_prefix(end + 2);
    if (said.empty())
        return failed({});
    return { Kind::failed, "Speed test failed: " + std::string(said) + (said.ends_with('.') ? "" : ".") };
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
