#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/ProcessUsageSnapshot.h"
#include "Tallyvane/System/Page/PeriodSummaries.h"

namespace tallyvane {

// One application's row of the memory section; identified by `name`.
struct MemoryRow {
    std::string name;
    double memory = 0; // bytes: now, or the average while it ran in a period
    double cpu = 0; // percent of one core: now, or the average over the whole period
    std::optional<std::int64_t> processes; // live only
    std::optional<AppUsage> app; // live only; makes the row openable

    bool operator==(const MemoryRow&) const = default;
};

// The rows and notes of the memory section. Pure.
namespace MemoryRows {

// Rows shown in the table; the stack bar shows them all.
inline constexpr std::size_t kTableRows = 14;
// Process groups listed under an opened row.
inline constexpr std::size_t kOpenedGroups = 12;

// The latest snapshot's applications, largest first (equal memory keeps the snapshot's order).
std::vector<MemoryRow> memoryRows(const std::optional<ProcessUsageSnapshot>& latest);
// The archive totals of a period, largest average first.
std::vector<MemoryRow> memoryRows(const PeriodSummaries::Summary& summaries);

// The application's tool-server groups below 0.5 % CPU, when more than two processes or at least
// 100 MiB of estimates are idle; else none.
std::vector<ProcessItemUsage> idleToolServers(const AppUsage& app);

struct Note {
    std::string text;
    bool orange = false;
};
// The note at the end of a row: idle tool servers, idle memory to free, or "Busy".
Note note(const MemoryRow& row);

// The tag of a process group: "12 copies" from ten copies on, orange for tool servers.
struct GroupTag {
    std::string text;
    bool orange = false;
};
std::vector<GroupTag> groupTags(const ProcessItemUsage& group);

} // namespace MemoryRows

} // namespace tallyvane
