/*
 * Derives plain values from the readings without touching a widget: a memory size, a count of
 * buckets, a line of text and the colour rank of an application. The free functions keep no state
 * between calls. The colour order is settled once, when its object is built, and only looked up by
 * name afterwards.
 */
#include "Tallyvane/System/Page/SystemPageFrame.h"

#include <algorithm>
#include <numeric>

#include "SystemCore/MetricKeys.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::SystemPageFrame {

double physicalMemory(const SystemReadings::Values& latest, double machineBytes)
{
    return SystemReadings::latestValue(latest, MetricKeys::memoryPhysical).value_or(machineBytes);
}

std::size_t bucketsFrom(const ProcessUsageArchive& archive, std::optional<Date> start)
{
    return std::size_t(std::count_if(archive.buckets.begin(), archive.buckets.end(),
        [&](const ProcessUsageArchive::Bucket& bucket) { return !start || bucket.start >= *start; }));
}

std::string machineSummary(int processors, double physicalMemory, const std::optional<ProcessUsageSnapshot>& snapshot,
    const Calendar& calendar, ClockText::HourCycle cycle)
{
    std::string text
        = std::to_string(processors) + " cores \u00b7 " + SystemFormat::installedGigabytes(physicalMemory) + " GB";
    if (snapshot) {
        text += " \u00b7 updated " + ClockText::hourMinute(calendar.local(snapshot->time), cycle);
        text += snapshot->fromHelper ? " \u00b7 exact" : " \u00b7 estimates";
    }
    return text;
}

AppColorOrder::AppColorOrder(const std::optional<ProcessUsageSnapshot>& snapshot)
{
    if (!snapshot)
        return;
    const auto& apps = snapshot->apps;
    std::vector<std::size_t> order(apps.size());
    // Goes through the first `count` applications by `larger`. A name already taken uses up its
    // place and no other moves up for it, so the two calls below give at most 6 + 5 = 11 names.
    const auto take = [&](std::size_t count, auto larger) {
        // Back to the snapshot's order, so equal applications keep it in the second call too.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), larger);
        for (std::size_t i = 0; i < std::min(count, order.size()); ++i) {
            const auto& name = apps[order[i]].name;
            if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
                m_names.push_back(name);
        }
    };
    take(6, [&](std::size_t a, std::size_t b) { return apps[a].memory() > apps[b].memory(); });
    take(5, [&](std::size_t a, std::size_t b) { return apps[a].cpu > apps[b].cpu; });
}

std::optional<std::size_t> AppColorOrder::paletteIndex(const std::string& name) const
{
    const auto found = std::find(m_names.begin(), m_names.end(), name);
    if (found == m_names.end())
        return std::nullopt;
    // With 11 names, positions 8 to 10 become 0 to 2 and share the first three colours.
    return std::size_t(found - m_names.begin()) % 8;
}

} // namespace tallyvane::SystemPageFrame
