/*
 * Words the insight cards from the swap gauge, the installed memory and the latest process
 * snapshot. memoryInsights() adds up what the applications hold, then collects the answers in a
 * fixed order, leaving out those it has no basis for. A warning tone marks the values past a
 * threshold.
 */
#include "Tallyvane/System/Page/MemoryInsights.h"

#include <algorithm>

#include <fmt/format.h>

#include "MeterCore/ProcessAttribution.h"
#include "Tallyvane/System/Page/CPURows.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::MemoryInsights {

namespace {

// Either sign is enough for a "Yes": more than 2 GiB swapped, or applications holding more than is
// installed. Exactly 2 GiB is still a "No".
InsightAnswer shortOfMemory(double swap, double physical, double held)
{
    const std::string installed = SystemFormat::installedGigabytes(physical) + " GB installed";
    if (swap > 2 * SystemFormat::kGiB || held > physical) {
        return { "Short of memory?", "Yes \u00b7 " + SystemFormat::bytes(swap) + " swapped",
            held > 0 ? "Apps hold " + SystemFormat::bytes(held) + " \u00b7 " + installed : installed,
            InsightAnswer::Tone::warning };
    }
    return { "Short of memory?", "No", SystemFormat::bytes(swap) + " swapped \u00b7 " + installed,
        InsightAnswer::Tone::good };
}

// Gives nothing when the snapshot lists no application besides the system's group, and the card is
// then left out. A missing snapshot is different: it shows as still measuring.
std::optional<InsightAnswer> mostMemory(const std::optional<ProcessUsageSnapshot>& snapshot, double physical)
{
    if (!snapshot || isMeasuringMemory(snapshot))
        return InsightAnswer { "Most memory", "Measuring\u2026", "", InsightAnswer::Tone::neutral };
    // The first of equals wins, as a stable ordering would keep it first.
    const AppUsage* largest = nullptr;
    for (const auto& app : snapshot->apps)
        if (app.name != ProcessAttribution::macOSGroup && (!largest || app.memory() > largest->memory()))
            largest = &app;
    if (!largest)
        return std::nullopt;
    const double memory = SystemFormat::memory(*largest);
    // The warning starts above a quarter of the installed memory, so above 4 GB of 16; below 20 %
    // CPU the application is called mostly idle.
    return InsightAnswer { "Most memory", largest->name + " \u00b7 " + SystemFormat::bytes(memory),
        std::string(largest->cpu < 20 ? "Mostly idle \u00b7 " : "") + SystemFormat::percent(largest->cpu) + " CPU",
        memory > physical / 4 ? InsightAnswer::Tone::warning : InsightAnswer::Tone::neutral };
}

// CPU is in percent of one core, so a total of 480 means 4.8 cores busy. With 8 processors the
// warning starts above 0.6 * 8 = 4.8.
InsightAnswer processor(const ProcessUsageSnapshot& snapshot, int processors)
{
    // Starts from the CPU that belongs to no listed application, so the total covers it too.
    double percent = snapshot.unattributedCPU;
    for (const auto& app : snapshot.apps)
        percent += app.cpu;
    const double busy = percent / 100;
    const auto rows
        = CPURows::fromSnapshot(snapshot.apps, snapshot.fromHelper, snapshot.unattributedCPU, snapshot.partialTable);
    std::string detail;
    // Names up to two rows, in the order CPURows returns them.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, rows.size()); ++i)
        detail += (i ? " \u00b7 " : "") + rows[i].name + " " + SystemFormat::percent(rows[i].cpu);
    return { "CPU", fmt::format("{:.1f} of {} cores busy", busy, processors), detail,
        busy > 0.6 * processors ? InsightAnswer::Tone::warning : InsightAnswer::Tone::neutral };
}

} // namespace

// False without a snapshot, which is why mostMemory tests for that case separately.
bool isMeasuringMemory(const std::optional<ProcessUsageSnapshot>& latest)
{
    return latest && !latest->fromHelper && !latest->estimatedAt;
}

std::vector<InsightAnswer> memoryInsights(const SystemReadings::Values& latest, double physicalMemory,
    const std::optional<ProcessUsageSnapshot>& snapshot, int processors)
{
    // Stays 0 without a snapshot, so the first answer then rests on swap alone.
    double held = 0;
    if (snapshot)
        for (const auto& app : snapshot->apps)
            held += SystemFormat::memory(app);
    std::vector<InsightAnswer> result { shortOfMemory(SystemReadings::swapBytes(latest), physicalMemory, held) };
    if (auto most = mostMemory(snapshot, physicalMemory))
        result.push_back(std::move(*most));
    if (snapshot)
        result.push_back(processor(*snapshot, processors));
    return result;
}

} // namespace tallyvane::MemoryInsights
