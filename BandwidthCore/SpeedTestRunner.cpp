/*
 * Finds the speed-test tool, runs it once and turns its report into a result. run picks the
 * executable, resolves the interface to a source address, starts the process with the list from
 * arguments, and passes the output to result when the exit status is zero. Problems found before
 * the start, such as no tool or no address, throw without launching anything.
 */
#include "BandwidthCore/SpeedTestRunner.h"

#include <cstdlib>

#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/SpeedTestError.h"
#include "MeterCore/JsonFields.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/ProcessRunner.h"
#include "MeterCore/StoredBounds.h"
#include "MeterCore/Text.h"
#include "MeterCore/UUID.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane::SpeedTestRunner {

namespace {

using nlohmann::json;

constexpr double kMillion = 1'000'000;
constexpr const char* kUnavailable = "Unavailable";

bool isRegularFile(const std::filesystem::path& path)
{
    // The error_code overload answers false for a missing or unreachable path, where the other
    // overload would throw.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool isExecutableFile(const std::filesystem::path& path)
{
    // X_OK on a folder means it may be searched, so access alone would accept a directory with the
    // tool's name.
    return ::access(path.c_str(), X_OK) == 0 && isRegularFile(path);
}

} // namespace

std::filesystem::path locate(std::string_view pathVariable)
{
    // Takes one entry per pass and shortens the view past its colon. For "bin:/usr/bin" the
    // relative "bin" is skipped and /usr/bin is tried next. An empty entry, which a shell reads as
    // the current folder, is not absolute and is skipped as well.
    while (!pathVariable.empty()) {
        const auto end = pathVariable.find(':');
        const std::filesystem::path folder(pathVariable.substr(0, end));
        pathVariable = end == std::string_view::npos ? std::string_view() : pathVariable.substr(end + 1);
        // A relative folder would depend on where the program happens to run.
        if (folder.is_absolute() && isExecutableFile(folder / kToolName))
            return folder / kToolName;
    }
    return {};
}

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
    // A text that yields no document and one whose top level is not an object, such as [], both
    // end here.
    const auto document = parseWithinDepth(report, kMaxDepth);
    if (!document || !document->is_object())
        throw SpeedTestError::invalidJSON();
    SpeedTestResult made;
    try {
        // The tool reports bits per second: 93,500,000 becomes 93.5.
        made.downloadMbps = optional<double>(*document, "download").value_or(0) / kMillion;
        made.uploadMbps = optional<double>(*document, "upload").value_or(0) / kMillion;
        made.latencyMs = optional<double>(*document, "ping").value_or(0);
        std::optional<std::string> isp;
        if (const auto client = document->find("client"); client != document->end() && !client->is_null())
            isp = optional<std::string>(*client, "isp");
        // Trimming comes before the empty test, so a provider name made of blanks also becomes
        // "Unavailable".
        made.isp = isp ? std::string(Text::trimmed(*isp)) : "";
        if (made.isp.empty())
            made.isp = kUnavailable;
    } catch (const json::exception&) {
        throw SpeedTestError::invalidJSON();
    }
    // A figure the history could not store (1e30 bits a second) is no report of a test.
    using StoredBounds::Total;
    // from_json applies these bounds when the history is read. Without this test, one absurd
    // figure could be saved and then make the stored history unreadable.
    if (!StoredBounds::isStorableTotal(made.downloadMbps, Total::bytes)
        || !StoredBounds::isStorableTotal(made.uploadMbps, Total::bytes)
        || !StoredBounds::isStorableTotal(made.latencyMs, Total::duration))
        throw SpeedTestError::invalidJSON();
    made.id = newUUID();
    made.timestamp = now;
    made.serverName = interfaceName ? std::string(kToolName) + " on " + *interfaceName : kToolName;
    return made;
}

SpeedTestResult run(
    const std::optional<std::string>& interfaceName, const Options& options, const Clock& clock, std::stop_token stop)
{
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset, and a string_view must not be built from null. The
    // search happens at each run, so a tool installed meanwhile is found.
    const auto tool = options.tool.empty() ? locate(path ? path : "") : options.tool;
    // A path set in the options has not been checked before this point; locate's answer is simply
    // tested again.
    if (tool.empty() || !isExecutableFile(tool))
        throw SpeedTestError::missingTool();
    std::optional<std::string> source;
    // An empty name counts as no interface, and the tool is then started without a source address.
    if (interfaceName && !interfaceName->empty()) {
        if (options.interfaceAddress)
            source = options.interfaceAddress(*interfaceName);
        // Without an address lookup, or when it finds nothing, the test stops. Going on would
        // measure whichever connection the system picks and report it under this interface's name.
        if (!source)
            throw SpeedTestError::failed(*interfaceName + " has no IPv4 address to test from");
    }
    const auto completed = ProcessRunner::runToEnd(
        tool, arguments(source), std::nullopt, std::nullopt, options.timeoutSeconds, kOutputLimit, stop);
    if (completed.status != 0) {
        // The tool's own words ("Cannot retrieve speedtest configuration", a Python error) tell the
        // user more than its exit code.
        if (auto said = ProcessRunner::lastErrorLine(completed.errorTail); !said.empty())
            throw SpeedTestError::toolFailed(Utf8Text::replacingInvalid(said));
        // A failure without an error line leaves the exit code as the one thing to report.
        throw MeterError::unavailable(fmt::format("Component exited with code {}.", completed.status));
    }
    // The clock is read after the tool has ended, so the timestamp marks the end of the test, not
    // its start.
    return result(completed.output, interfaceName, clock.now());
}

} // namespace tallyvane::SpeedTestRunner
