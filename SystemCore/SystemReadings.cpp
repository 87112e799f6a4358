/*
 * Derives display figures and text from raw readings. A lookup in the latest values feeds the
 * memory percentage and the swap size, and the top list formats its bytes with the same function
 * that other callers use for memory. A missing input travels on as an empty optional, except for
 * swap, where it becomes 0. Nothing is kept between calls, so a result depends on the arguments
 * alone.
 */
#include "SystemCore/SystemReadings.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/ProcessAttribution.h"
#include "SystemCore/MetricKeys.h"

namespace tallyvane::SystemReadings {

namespace {

// Two seconds of slack, so a reading taken just before the window opened still counts.
constexpr double kCPUSlack = 2;

} // namespace

std::optional<double> latestValue(const Values& latest, std::string_view key)
{
    const auto found = latest.find(key);
    if (found == latest.end())
        return std::nullopt;
    return found->second;
}

std::optional<double> cpuAverage(bool enabled, const std::vector<CPUReading>& recentCPU, Date now)
{
    if (!enabled)
        return std::nullopt;
    double sum = 0;
    std::size_t count = 0;
    for (const auto& reading : recentCPU) {
        // Only the upper age is bounded: a reading dated after `now` has a negative age and counts
        // too.
        if ((now - reading.time).count() <= kCPUWindow + kCPUSlack) {
            sum += reading.value;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / double(count);
}

std::optional<double> memoryUsedPercent(const Values& latest)
{
    const auto physical = latestValue(latest, MetricKeys::memoryPhysical);
    const auto wired = latestValue(latest, MetricKeys::memoryWired);
    const auto compressed = latestValue(latest, MetricKeys::memoryCompressed);
    const auto active = latestValue(latest, MetricKeys::memoryActive);
    // Written as a negated comparison, the test refuses a NaN size as well as zero and negative
    // ones, before the division below.
    if (!physical || !(*physical > 0) || !wired || !compressed || !active)
        return std::nullopt;
    // With 2 wired, 1 compressed and 3 active of 8 physical this gives 75.
    return std::min((*wired + *compressed + *active) / *physical * 100, 100.0);
}

double swapBytes(const Values& latest)
{
    return latestValue(latest, MetricKeys::memorySwap).value_or(0);
}

std::string gigabytes(double bytes, bool shortForm)
{
    const double g = bytes / 1'073'741'824.0;
    const auto suffix = shortForm ? "G" : " GB";
    // The form is chosen before rounding, so 9.96 gives "10.0 GB" while 10 gives "10 GB".
    return g < 10 ? fmt::format("{:.1f}{}", g, suffix) : fmt::format("{:.0f}{}", g, suffix);
}

std::string diskGigabytes(double bytes)
{
    return fmt::format("{} GB", std::llround(bytes / 1e9));
}

std::vector<AppRow> topApps(const std::optional<ProcessUsageSnapshot>& latest, bool byCPU, std::size_t limit)
{
    if (!latest)
        return {};
    std::vector<AppRow> rows;
    rows.reserve(latest->apps.size() + 1);
    for (const auto& app : latest->apps)
        rows.push_back({ app.name, byCPU ? app.cpu : double(app.memory()), {} });
    if (byCPU) {
        const double unattributed = latest->unattributedCPU;
        // With the helper the remainder gets a group of its own, listed from 1% on. Without it the
        // remainder joins the system's row, and a new row is made only for a positive one.
        if (latest->fromHelper) {
            if (unattributed >= 1)
                rows.push_back(
                    { std::string(ProcessAttribution::unattributedGroup(latest->partialTable)), unattributed, {} });
        } else {
            const auto system = std::find_if(
                rows.begin(), rows.end(), [](const AppRow& row) { return row.name == ProcessAttribution::macOSGroup; });
            if (system != rows.end())
                system->value += unattributed;
            else if (unattributed > 0)
                rows.push_back({ std::string(ProcessAttribution::macOSGroup), unattributed, {} });
        }
    }
    // Sorting has to follow the placing of the remainder, which can change a row's rank. Equal
    // values keep the snapshot's order.
    std::stable_sort(rows.begin(), rows.end(), [](const AppRow& a, const AppRow& b) { return a.value > b.value; });
    // The minimum keeps resize() from adding blank rows to a short list; labels are then made only
    // for the rows kept.
    rows.resize(std::min(rows.size(), limit));
    for (auto& row : rows)
        row.label
            = byCPU ? fmt::format("{}%", checkedInteger(std::round(row.value)).value_or(0)) : gigabytes(row.value);
    return rows;
}

std::string_view pressureColor(std::optional<int> level)
{
    switch (level.value_or(0)) {
    case 1:
        return "systemGreen";
    case 2:
        return "systemOrange";
    case 4:
        return "systemRed";
    default:
        return "tertiaryLabelColor";
    }
}

} // namespace tallyvane::SystemReadings
