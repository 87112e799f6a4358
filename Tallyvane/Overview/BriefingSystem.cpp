/*
 * Fills the processor, memory, battery, signal and disk parts of a briefing. Both methods combine
 * the latest readings with averages from the gauge archive's buckets, and a missing source reads
 * as empty. fillSystem also reads the `thermal` member for its verdict, so that has to be set
 * before the call. Figures without data stay empty.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "MeterCore/ProcessAttribution.h"
#include "Tallyvane/Overview/BriefingParts.h"
#include "Tallyvane/Overview/BriefingStatistics.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

namespace {

const std::string kCPUKey = "cpu.total";
const std::string kSwapKey = "memory.swap";
const std::string kRSSIKey = "wifi.rssi";
const std::string kStorageKey = "storage.important";

// The process groups that are not one application the user could quit.
constexpr std::array<std::string_view, 3> kGroupNames { ProcessAttribution::macOSGroup,
    ProcessAttribution::webPagesGroup, ProcessAttribution::commandLineGroup };

// 4 GiB for one idle application, and 1 GiB for the idle tool servers together.
constexpr double kIdleHeavyBytes = 4'294'967'296.0;
constexpr double kIdleServerBytes = 1'073'741'824.0;

// The plain mean of the bucket averages of the metric over the buckets starting in [from, to).
std::optional<double> gaugeAverage(
    const std::vector<GaugeBucket>& buckets, const std::string& metric, Date from, Date to)
{
    double sum = 0;
    int count = 0;
    for (const auto& bucket : buckets)
        if (bucket.start >= from && bucket.start < to)
            if (const auto average = bucket.average(metric)) {
                sum += *average;
                ++count;
            }
    // No reading gives no average, which keeps "unknown" apart from a true 0 and avoids dividing
    // by zero.
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

} // namespace

void OverviewBriefing::fillSystem(const BriefingSources& sources)
{
    const auto& system = sources.system;
    const auto& buckets = BriefingParts::orEmpty(system.archive).buckets;
    const auto& latest = BriefingParts::orEmpty(system.latest);
    const Seconds day(86'400);

    // The average of the recent readings is preferred; the single latest value stands in when
    // there is none and the monitor is enabled.
    cpu = SystemReadings::cpuAverage(system.enabled, BriefingParts::orEmpty(system.recentCPU), now);
    if (!cpu && system.enabled)
        cpu = SystemReadings::latestValue(latest, kCPUKey);
    cpuAvgToday = gaugeAverage(buckets, kCPUKey, startOfDay, now);
    // The same stretch of yesterday, from its start to this time of day, so that the two averages
    // compare like with like.
    cpuAvgYesterday = gaugeAverage(buckets, kCPUKey, startOfDay - day, now - day);
    swapNow = SystemReadings::swapBytes(latest);
    // One hour centred on six hours ago: from 6.5 hours (23,400 s) to 5.5 hours (19,800 s) before
    // now.
    swap6hAgo = gaugeAverage(buckets, kSwapKey, now - Seconds(23'400), now - Seconds(19'800));
    // The highest bucket average of the past day; a short spike inside a bucket is smoothed out,
    // and the current reading is not included.
    for (const auto& bucket : buckets)
        if (bucket.start > now - day)
            if (const auto swap = bucket.average(kSwapKey))
                swapPeak = swapPeak ? std::max(*swapPeak, *swap) : *swap;
    memoryUsed = SystemReadings::memoryUsedPercent(latest);

    const auto& snapshot = BriefingParts::orEmpty(system.processes);
    topMemory = SystemReadings::topApps(snapshot, false, 3);
    if (snapshot) {
        // Points into the snapshot, so it is valid only as long as that is.
        const AppUsage* heaviest = nullptr;
        for (const auto& app : snapshot->apps)
            if (std::find(kGroupNames.begin(), kGroupNames.end(), app.name) == kGroupNames.end()
                && (!heaviest || app.memory() > heaviest->memory()))
                heaviest = &app;
        // Only the single heaviest application is considered. If it holds 6 GiB at 35 % CPU,
        // nothing is reported, even when a second one sits idle with 5 GiB.
        if (heaviest && double(heaviest->memory()) > kIdleHeavyBytes && heaviest->cpu < 20)
            idleHeavy = HeldMemory { BriefingParts::appName(system, heaviest->name), double(heaviest->memory()),
                heaviest->name };

        // Adds up the tool servers of all applications, counting items below 0.5 CPU. The sum
        // decides, so many small servers can pass the limit together.
        IdleServers servers;
        for (const auto& app : snapshot->apps)
            for (const auto& item : app.toolServerItems())
                if (item.cpu < 0.5) {
                    servers.bytes += double(item.estimate);
                    servers.count += item.count;
                }
        if (servers.bytes > kIdleServerBytes)
            idleServers = servers;
    }

    const auto swapText = SystemReadings::gigabytes(swapNow);
    // Ordered by urgency, and the first match wins: memory pressure hides heat, and heat hides a
    // busy processor. An unknown pressure matches neither level. Without a CPU figure the verdict
    // stays as it was, since "Normal" would have nothing to rest on.
    if (system.pressure == SystemMonitor::PressureLevel::critical)
        systemVerdict = { "Memory critical \u00b7 " + swapText + " swap", Tone::bad };
    else if (system.pressure == SystemMonitor::PressureLevel::warning)
        systemVerdict = { "Memory warning \u00b7 " + swapText + " swap", Tone::warn };
    else if (thermal == ThermalState::serious || thermal == ThermalState::critical)
        systemVerdict = { "Running hot \u00b7 throttling likely", Tone::warn };
    else if (!cpu)
        return;
    else if (*cpu >= 80)
        systemVerdict = { "CPU busy \u00b7 " + BriefingParts::truncatedText(*cpu) + "%", Tone::warn };
    else
        systemVerdict = { "Normal", Tone::good };
}

// Fills signal, battery, disk and speed test from the latest readings, with the archive supplying
// what is usual or earlier.
void OverviewBriefing::fillDevice(const BriefingSources& sources)
{
    const auto& buckets = BriefingParts::orEmpty(sources.system.archive).buckets;
    const auto& latest = BriefingParts::orEmpty(sources.system.latest);

    rssi = SystemReadings::latestValue(latest, kRSSIKey);
    std::vector<double> signal;
    // The median of a week of bucket averages, so a few spells of weak signal hardly move the
    // usual value.
    for (const auto& bucket : buckets)
        if (bucket.start > now - Seconds(604'800))
            if (const auto value = bucket.average(kRSSIKey))
                signal.push_back(*value);
    rssiUsual = BriefingStatistics::median(std::move(signal));

    const auto present = SystemReadings::latestValue(latest, "battery.present");
    const auto charge = SystemReadings::latestValue(latest, "battery.charge");
    // Only an explicit 0 rules the battery out; a missing presence reading does not, as long as
    // there is a charge.
    if (!(present && *present == 0) && charge) {
        batteryCharge = charge;
        const auto external = SystemReadings::latestValue(latest, "battery.external");
        const auto charging = SystemReadings::latestValue(latest, "battery.charging");
        const auto minutes = SystemReadings::latestValue(latest, "battery.minutes");
        // With no reading for external power the device counts as plugged in, so no run-out time
        // is made up. A missing charging reading counts as not charging.
        batteryOnPower = !external || *external >= 0.5;
        batteryCharging = charging && *charging >= 0.5;
        // 90 minutes left gives a moment 5,400 seconds from now; zero or negative minutes give
        // none.
        if (!batteryOnPower && minutes && *minutes > 0)
            batteryRunsOut = now + Seconds(*minutes * 60);
    }

    diskFree = SystemReadings::latestValue(latest, kStorageKey);
    diskTotal = SystemReadings::latestValue(latest, "storage.total");
    // Compares with the first bucket of the last 48 hours, in archive order, that has a storage
    // figure. The change is negative when space was lost: 100 free now against 120 then gives -20.
    // `diskSince` tells how far back the comparison really reaches.
    if (diskFree)
        for (const auto& bucket : buckets) {
            if (bucket.start <= now - Seconds(172'800))
                continue;
            if (const auto earlier = bucket.average(kStorageKey)) {
                diskChange = *diskFree - *earlier;
                diskSince = bucket.start;
                break;
            }
        }

    const auto& tests = BriefingParts::orEmpty(sources.network.speedTests);
    // The list is newest first, so the front is the latest test.
    if (!tests.empty())
        speedTest = tests.front();
}

} // namespace tallyvane
