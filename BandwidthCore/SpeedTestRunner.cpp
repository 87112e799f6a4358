#include "BandwidthCore/SpeedTestRunner.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "BandwidthCore/SpeedTestError.h"
#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"
#include "MeterCore/JsonFields.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/ProcessRunner.h"
#include "MeterCore/UUID.h"

namespace tallyvane::SpeedTestRunner {

namespace {

using nlohmann::json;

constexpr double kMillion = 1'000'000;
constexpr const char* kUnavailable = "Unavailable";

bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::vector<std::string> arguments(const std::optional<std::string>& sourceAddress)
{
    std::vector<std::string> list;
    if (sourceAddress)
        list = { "--source", *sourceAddress };
    list.insert(list.end(), { "--json", "--secure" });
    return list;
}

SpeedTestResult result(std::string_view report, const std::optional<std::string>& interfaceName, Date now)
{
    using json_fields::optional;
    const auto document = parseWithinDepth(report, kMaxDepth);
    if (!document || !document->is_object())
        throw SpeedTestError::invalidJSON();
    SpeedTestResult made;
    try {
        made.downloadMbps = optional<double>(*document, "download").value_or(0) / kMillion;
        made.uploadMbps = optional<double>(*document, "upload").value_or(0) / kMillion;
        made.latencyMs = optional<double>(*document, "ping").value_or(0);
        std::optional<std::string> isp;
        if (const auto client = document->find("client"); client != document->end() && !client->is_null())
            isp = optional<std::string>(*client, "isp");
        made.isp = isp ? std::string(Text::trimmed(*isp)) : "";
        if (made.isp.empty())
            made.isp = kUnavailable;
    } catch (const json::exception&) {
        throw SpeedTestError::invalidJSON();
    }
    made.id = newUUID();
    made.timestamp = now;
    made.serverName = interfaceName ? std::string(kToolName) + " on " + *interfaceName : kToolName;
    return made;
}

SpeedTestResult run(
    const std::optional<std::string>& interfaceName, const Options& options, const Clock& clock, std::stop_token stop)
{
    if (::access(options.tool.c_str(), X_OK) != 0 || !isRegularFile(options.tool))
        throw SpeedTestError::missingTool();
    std::optional<std::string> source;
    if (interfaceName && !interfaceName->empty()) {
        if (options.interfaceAddress)
            source = options.interfaceAddress(*interfaceName);
        if (!source)
            throw SpeedTestError::failed(*interfaceName + " has no IPv4 address to test from");
    }
    const auto report = ProcessRunner::run(
        options.tool, arguments(source), std::nullopt, std::nullopt, options.timeoutSeconds, kOutputLimit, stop);
    return result(report, interfaceName, clock.now());
}

} // namespace tallyvane::SpeedTestRunner
