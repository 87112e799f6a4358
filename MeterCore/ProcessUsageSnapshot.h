#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// One labelled group of processes inside an application; `label` is its identity.
struct ProcessItemUsage {
    std::string label;
    std::int64_t count = 0; // readable processes with this label
    double cpu = 0; // summed percent of one core
    std::uint64_t resident = 0;
    std::uint64_t estimate = 0; // summed memory estimate, bytes
    bool isToolServer = false;

    bool operator==(const ProcessItemUsage&) const = default;
};

// One application's row; `name` is the group name and its identity.
struct AppUsage {
    std::string name;
    double cpu = 0;
    std::uint64_t resident = 0;
    std::uint64_t estimate = 0;
    std::int64_t processCount = 0;
    std::vector<ProcessItemUsage> items; // largest estimate first

    // The figure applications are ordered by and the archive records: the estimate unless it is 0.
    std::uint64_t memory() const { return estimate != 0 ? estimate : resident; }
    std::vector<ProcessItemUsage> toolServerItems() const;

    bool operator==(const AppUsage&) const = default;
};

// The result of one pass over all processes.
struct ProcessUsageSnapshot {
    Date time;
    std::vector<AppUsage> apps; // largest AppUsage::memory first
    double unattributedCPU = 0; // machine CPU no readable process accounts for; never negative
    std::int64_t readable = 0;
    std::int64_t total = 0;
    std::optional<Date> estimatedAt; // when the memory estimates used were taken
    // Some reading carried a footprint, so the memory figures are measured, not estimated (the
    // page says "exact"). Named after the source that first supplied footprints; the /proc reader
    // gives every process it can read one.
    bool fromHelper = false;
    // The table was a PID namespace's (a container or sandbox): the machine's other processes,
    // whose CPU is in unattributedCPU, could not be seen.
    bool partialTable = false;

    bool operator==(const ProcessUsageSnapshot&) const = default;
};

void to_json(nlohmann::json& j, const ProcessItemUsage& item);
void from_json(const nlohmann::json& j, ProcessItemUsage& item);
void to_json(nlohmann::json& j, const AppUsage& app);
void from_json(const nlohmann::json& j, AppUsage& app);
void to_json(nlohmann::json& j, const ProcessUsageSnapshot& snapshot);
void from_json(const nlohmann::json& j, ProcessUsageSnapshot& snapshot);

} // namespace tallyvane
