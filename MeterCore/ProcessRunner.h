#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tallyvane::ProcessRunner {

// Runs one tool to completion and returns its standard output. Standard input is /dev/null,
// standard error is drained and discarded. The tool runs in its own process group; on time-out,
// cancellation or overflow the group gets SIGTERM and, 2 s later, SIGKILL.
//
// Throws Cancelled when `stop` was triggered before launch; MeterError::unavailable
// ("Could not start the bundled component." / "Component exited with code N."),
// MeterError::invalid("component output size") or MeterError::timeout otherwise.
std::string run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, double timeoutSeconds, std::size_t limit,
    std::stop_token stop = {});

} // namespace tallyvane::ProcessRunner
