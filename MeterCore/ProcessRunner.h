#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane::ProcessRunner {

// Runs one tool to completion and returns its standard output. `executable` is an absolute path
// (no search path, no shell); `arguments` follow it unchanged. No `environment` means the tool
// inherits this process's; a given map is its whole environment. Standard input is /dev/null,
// standard error is drained and discarded. The tool runs in its own process group. The run returns
// once the tool has exited and its pipes are closed, or at once on time-out, cancellation or
// overflow: the group then gets SIGTERM, and ChildReaper sends SIGKILL 2 s later and reaps the tool.
//
// Throws Cancelled when `stop` was triggered before launch; MeterError::unavailable
// ("Could not start the bundled component." / "Component exited with code N.", N being the
// signal's number when a signal ended the tool), MeterError::invalid("component output size") or
// MeterError::timeout (time-out, or `stop` triggered while the tool runs) otherwise.
//
// The program must neither ignore SIGCHLD nor reap children it did not start: the tool stays
// unreaped until signalling it is over, which is what keeps its group id from being reused.
std::string run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, double timeoutSeconds, std::size_t limit,
    std::stop_token stop = {});

// The most of a tool's standard error a run keeps: its end, where a tool says why it failed.
inline constexpr std::size_t kErrorTailBytes = 4096;

// A tool that ran to its end: its output, the last kErrorTailBytes of its standard error and its
// exit code (the signal's number when a signal of its own ended it).
struct Completed {
    std::string output;
    int status = 0;
    std::string errorTail = {};
};

// The last line of a tool's standard error that holds more than white space, without its line
// break; empty without one.
std::string lastErrorLine(std::string_view errors);

// As run, but a tool that exits with a code other than 0 is not an error: its output and code
// are returned. Time-out, cancellation, overflow and launch failures throw as in run.
Completed runToEnd(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, double timeoutSeconds, std::size_t limit,
    std::stop_token stop = {});

} // namespace tallyvane::ProcessRunner
