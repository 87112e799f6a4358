#pragma once

#include <optional>
#include <string>

#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/ProcessReading.h"
#include "MeterCore/tests/TimeFixtures.h"

namespace tallyvane::fixtures {

// A readable process (1,000 resident bytes) that started 100 s before t0, labelled by its
// executable's name.
inline ProcessReading process(std::int32_t pid, std::int32_t ppid, std::optional<std::string> path,
    std::optional<std::string> cgroup = std::nullopt)
{
    ProcessReading reading;
    reading.pid = pid;
    reading.ppid = ppid;
    reading.name = ProcessAttribution::executableName("process", path);
    reading.path = std::move(path);
    reading.label = reading.name;
    reading.start = at(-100);
    reading.resident = 1000;
    reading.cgroup = std::move(cgroup);
    // As the process reader finds it.
    if (reading.cgroup)
        if (const auto unit = ProcessAttribution::applicationUnit(*reading.cgroup))
            reading.unit = std::string(*unit);
    return reading;
}

// A cgroup of the user's systemd instance.
inline std::string userUnit(const std::string& path)
{
    return "/user.slice/user-1000.slice/user@1000.service/" + path;
}

} // namespace tallyvane::fixtures
