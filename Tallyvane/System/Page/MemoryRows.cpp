/*
 * Builds the memory table's rows, from a live snapshot or from a period's totals, and derives the
 * notes and tags shown with them. Both kinds of row are sorted the same way, but only live rows
 * carry their AppUsage, and note() depends on it.
 */
#include "Tallyvane/System/Page/MemoryRows.h"

#include <algorithm>

#include "MeterCore/ProcessAttribution.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::MemoryRows {

namespace {

// The sort is stable, so equal rows keep their input order: by name for a period, whose summary is
// a sorted map.
void sortLargestFirst(std::vector<MemoryRow>& rows)
{
    std::stable_sort(
        rows.begin(), rows.end(), [](const MemoryRow& a, const MemoryRow& b) { return a.memory > b.memory; });
}

bool isQuietGroup(const std::string& name)
{
    return name == ProcessAttribution::webPagesGroup || name == ProcessAttribution::macOSGroup
        || name == ProcessAttribution::commandLineGroup;
}

bool holdsIdleMemory(const MemoryRow& row)
{
    return row.memory > 2 * SystemFormat::kGiB && row.cpu < 20;
}

} // namespace

std::vector<MemoryRow> memoryRows(const std::optional<ProcessUsageSnapshot>& latest)
{
    std::vector<MemoryRow> rows;
    if (!latest)
        return rows;
    rows.reserve(latest->apps.size());
    for (const auto& app : latest->apps)
        rows.push_back({ app.name, SystemFormat::memory(app), app.cpu, app.processCount, app });
    sortLargestFirst(rows);
    return rows;
}

std::vector<MemoryRow> memoryRows(const PeriodSummaries::Summary& summaries)
{
    std::vector<MemoryRow> rows;
    rows.reserve(summaries.size());
    // The unattributed entry is a total for no application and gets no row. Period rows have no
    // process count and no AppUsage, so note() leaves them blank.
    for (const auto& [name, entry] : summaries)
        if (name != ProcessUsageArchive::unattributedKey)
            rows.push_back({ name, entry.averageMemory(), entry.averageCPU(), std::nullopt, std::nullopt });
    sortLargestFirst(rows);
    return rows;
}

// The limits apply to the application's idle groups together: groups of 1 and 2 processes make 3
// and are returned, while 2 processes with 40 MiB are not.
std::vector<ProcessItemUsage> idleToolServers(const AppUsage& app)
{
    std::vector<ProcessItemUsage> idle;
    std::int64_t count = 0;
    double estimate = 0;
    for (const auto& item : app.items)
        if (item.isToolServer && item.cpu < 0.5) {
            idle.push_back(item);
            count += item.count;
            estimate += double(item.estimate);
        }
    if (count > 2 || estimate >= 100 * 1'048'576.0)
        return idle;
    return {};
}

// The first match wins. Tool servers come before the quiet-group test, so even a quiet group can
// report them, but it never gets the "quit to free" or "Busy" note.
Note note(const MemoryRow& row)
{
    if (!row.app)
        return {};
    if (const auto idle = idleToolServers(*row.app); !idle.empty()) {
        std::int64_t count = 0;
        double estimate = 0;
        for (const auto& item : idle) {
            count += item.count;
            estimate += double(item.estimate);
        }
        return { std::to_string(count) + " idle tool servers \u00b7 " + SystemFormat::bytes(estimate), true };
    }
    if (isQuietGroup(row.name))
        return {};
    if (holdsIdleMemory(row))
        return { "Idle \u00b7 quit to free " + SystemFormat::bytes(row.memory), true };
    // A row below 20 % CPU that holds 2 GiB or less ends without a note.
    if (row.cpu >= 20)
        return { "Busy", true };
    return {};
}

// A tool server with 12 processes at 0.1 % CPU gets both tags, "12 copies" in orange and then
// "idle". The 0.5 % limit matches idleToolServers.
std::vector<GroupTag> groupTags(const ProcessItemUsage& group)
{
    std::vector<GroupTag> tags;
    if (group.count >= 10)
        tags.push_back({ std::to_string(group.count) + " copies", group.isToolServer });
    if (group.isToolServer && group.cpu < 0.5)
        tags.push_back({ "idle", false });
    return tags;
}

} // namespace tallyvane::MemoryRows
