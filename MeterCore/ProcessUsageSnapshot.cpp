/*
 * Converts process usage snapshots to and from JSON with a pair of functions for each level: a
 * snapshot holds applications, and an application holds items. The key strings are the stored
 * format, so a key changed in to_json has to change in the matching from_json too. Only
 * estimatedAt and partialTable are read as optional.
 */
#include "MeterCore/ProcessUsageSnapshot.h"

#include <algorithm>
#include <iterator>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

// Returns copies in the order of items, so the largest estimate still comes first; empty when no
// item is marked as a tool server.
std::vector<ProcessItemUsage> AppUsage::toolServerItems() const
{
    std::vector<ProcessItemUsage> result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
        [](const ProcessItemUsage& item) { return item.isToolServer; });
    return result;
}

void to_json(nlohmann::json& j, const ProcessItemUsage& item)
{
    j = { { "label", item.label }, { "count", item.count }, { "cpu", item.cpu }, { "resident", item.resident },
        { "estimate", item.estimate }, { "isToolServer", item.isToolServer } };
}

void from_json(const nlohmann::json& j, ProcessItemUsage& item)
{
    item.label = required<std::string>(j, "label");
    item.count = required<std::int64_t>(j, "count");
    item.cpu = required<double>(j, "cpu");
    item.resident = required<std::uint64_t>(j, "resident");
    item.estimate = required<std::uint64_t>(j, "estimate");
    item.isToolServer = required<bool>(j, "isToolServer");
}

void to_json(nlohmann::json& j, const AppUsage& app)
{
    // The result of memory() is not written, since it follows from estimate and resident once both
    // are loaded.
    j = { { "name", app.name }, { "cpu", app.cpu }, { "resident", app.resident }, { "estimate", app.estimate },
        { "processCount", app.processCount }, { "items", app.items } };
}

void from_json(const nlohmann::json& j, AppUsage& app)
{
    app.name = required<std::string>(j, "name");
    app.cpu = required<double>(j, "cpu");
    app.resident = required<std::uint64_t>(j, "resident");
    app.estimate = required<std::uint64_t>(j, "estimate");
    app.processCount = required<std::int64_t>(j, "processCount");
    app.items = required<std::vector<ProcessItemUsage>>(j, "items");
}

void to_json(nlohmann::json& j, const ProcessUsageSnapshot& snapshot)
{
    j = { { "time", snapshot.time }, { "apps", snapshot.apps }, { "unattributedCPU", snapshot.unattributedCPU },
        { "readable", snapshot.readable }, { "total", snapshot.total }, { "fromHelper", snapshot.fromHelper } };
    // Has to come after the assignment above, which replaces the whole of j and would discard keys
    // added earlier.
    putOptional(j, "estimatedAt", snapshot.estimatedAt);
    if (snapshot.partialTable)
        j["partialTable"] = true;
}

void from_json(const nlohmann::json& j, ProcessUsageSnapshot& snapshot)
{
    snapshot.time = required<Date>(j, "time");
    snapshot.apps = required<std::vector<AppUsage>>(j, "apps");
    snapshot.unattributedCPU = required<double>(j, "unattributedCPU");
    snapshot.readable = required<std::int64_t>(j, "readable");
    snapshot.total = required<std::int64_t>(j, "total");
    snapshot.estimatedAt = optional<Date>(j, "estimatedAt");
    snapshot.fromHelper = required<bool>(j, "fromHelper");
    // The key is written only when the flag is true, so a missing one reads as false.
    snapshot.partialTable = optional<bool>(j, "partialTable").value_or(false);
}

} // namespace tallyvane
