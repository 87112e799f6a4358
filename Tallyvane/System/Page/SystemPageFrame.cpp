#include "Tallyvane/System/Page/SystemPageFrame.h"

#include <algorithm>
#include <numeric>

#include <unistd.h>

#include "SystemCore/MetricKeys.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::SystemPageFrame {

int activeProcessors()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

double machineMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? double(pages) * double(size) : 0;
}

double physicalMemory(const SystemReadings::Values& latest, double machineBytes)
{
    const auto found = latest.find(MetricKeys::memoryPhysical);
    return found != latest.end() ? found->second : machineBytes;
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
    const auto take = [&](std::size_t count, auto larger) {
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
    return std::size_t(found - m_names.begin()) % 8;
}

} // namespace tallyvane::SystemPageFrame
