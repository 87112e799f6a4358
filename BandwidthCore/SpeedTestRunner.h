#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/SpeedTestResult.h"
#include "MeterCore/Clock.h"

// Measures the internet connection on demand with speedtest-cli (Debian's package of the
// Speedtest.net client) and turns its JSON report into a SpeedTestResult. Keeps no state; two
// runs at once start two tools, which the caller prevents.
namespace tallyvane::SpeedTestRunner {

inline constexpr const char* kToolName = "speedtest-cli";
inline constexpr double kTimeoutSeconds = 120;
inline constexpr std::size_t kOutputLimit = 1 << 20;
// The report is a flat object with two small objects inside; anything deeper is not it.
inline constexpr int kMaxDepth = 8;

struct Options {
    // Empty: the first speedtest-cli on PATH at each run (Debian's in /usr/bin, a pip or pipx copy
    // in ~/.local/bin alike).
    std::filesystem::path tool = {};
    double timeoutSeconds = kTimeoutSeconds;
    // The IPv4 address of an interface, which the tool binds to in order to test that interface.
    std::function<std::optional<std::string>(const std::string& interfaceName)> interfaceAddress {};
};

// The first executable file named speedtest-cli in the absolute folders of a PATH value; empty
// without one.
std::filesystem::path locate(std::string_view pathVariable);

// "--json" and "--secure" (HTTPS to the test servers), after "--source" and `sourceAddress`
// when there is one. Results are never shared online: no "--share".
std::vector<std::string> arguments(const std::optional<std::string>& sourceAddress);

// The result of one report: "download" and "upload" in bits per second become megabits (0 when
// missing), "ping" the latency in milliseconds (0 when missing), the client's "isp" the provider
// ("Unavailable" when missing); jitter 0, no packet loss, no result page. The server name is the
// tool's name, with " on " and the interface when one was asked for. Throws
// SpeedTestError::invalidJSON for anything but a JSON object, or a known key of the wrong type.
SpeedTestResult result(std::string_view report, const std::optional<std::string>& interfaceName, Date now);

// Runs the tool once. Throws SpeedTestError::missingTool when it is not an executable file
// (nothing is started), SpeedTestError::failed when an interface was asked for that has no IPv4
// address or when the tool failed and said why (its last line of standard error, as it wrote it),
// SpeedTestError::invalidJSON for an unreadable report, and the process runner's MeterError or
// Cancelled unchanged.
SpeedTestResult run(const std::optional<std::string>& interfaceName, const Options& options = {},
    const Clock& clock = Clock::system(), std::stop_token stop = {});

} // namespace tallyvane::SpeedTestRunner
