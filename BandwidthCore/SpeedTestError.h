#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tallyvane {

// The speed-test runner's own failures, each with its one sentence (what()). Failures of the tool's
// process are the process runner's MeterError, passed on unchanged.
class SpeedTestError : public std::runtime_error {
public:
    enum class Kind { failed, missingTool, invalidJSON };

    // The detail itself, or "Speed test failed" when it is empty.
    static SpeedTestError failed(const std::string& detail);
    // The tool's last error line as our sentence: "Speed test failed: " and its reason, without the
    // tool's "ERROR:" and Python's "<urlopen error [Errno -3] …>" wrapping.
    static SpeedTestError toolFailed(std::string_view said);
    static SpeedTestError missingTool();
    static SpeedTestError invalidJSON();

    Kind kind() const { return m_kind; }

private:
    SpeedTestError(Kind kind, const std::string& sentence)
        : std::runtime_error(sentence)
        , m_kind(kind)
    {
    }
    Kind m_kind;
};

} // namespace tallyvane
