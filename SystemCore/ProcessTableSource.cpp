/*
 * Builds the table and the pid range from a source's own pids() and entry(), listing afresh at
 * each call and keeping the listing's order.
 */
#include "SystemCore/ProcessTableSource.h"

#include "MeterCore/ProcessReading.h"

namespace tallyvane {

std::string ProcessEntry::identity() const
{
    return ProcessReading::identityOf(pid, start);
}

std::vector<std::int32_t> ProcessTableSource::pidsBetween(std::int32_t after, std::int32_t upTo)
{
    auto listed = pids();
    // After 100 up to 103 keeps 101 to 103; after a wrap, say 32000 to 50, nothing is left.
    std::erase_if(listed, [&](std::int32_t pid) { return pid <= after || pid > upTo; });
    return listed;
}

std::vector<ProcessEntry> ProcessTableSource::table()
{
    const auto listed = pids();
    std::vector<ProcessEntry> entries;
    entries.reserve(listed.size());
    for (const auto pid : listed) {
        // A process may end between the listing and this call.
        if (auto found = entry(pid, true))
            entries.push_back(std::move(*found));
    }
    return entries;
}

} // namespace tallyvane
