/*
 * Turns the monitor's latest readings, last-seen times and archive into the texts, tiles and chart
 * specs of the system analysis page. The functions keep no state between calls; they take
 * readings, ids or a day count and return plain values. Small helpers fill the tile and spec
 * structs so that the per-tab functions read as lists. The view calls the tile and definition
 * functions again on later syncs and pairs the results with existing widgets by position, so the
 * order and length of those lists must not depend on the readings.
 */
#include "Tallyvane/System/Analysis/SystemAnalysisContent.h"

#include <fmt/format.h>

#include <algorithm>

#include "MeterCore/WholeNumbers.h"
#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"

namespace tallyvane::SystemAnalysisContent {

namespace {

using namespace MetricKeys;

// The tile is filled by position: the empty third and fourth fields are the detail and the palette
// name, and the metric key goes last. A tile made here names a metric key in place of a palette.
AnalysisTile seriesTile(std::string title, std::string value, std::string_view key)
{
    return AnalysisTile { std::move(title), std::move(value), "", "", std::string(key) };
}

// The counterpart of seriesTile: it names a palette, or passes an empty one, and leaves the metric
// key empty.
AnalysisTile paletteTile(std::string title, std::string value, std::string detail, std::string palette)
{
    return AnalysisTile { std::move(title), std::move(value), std::move(detail), std::move(palette), "" };
}

// The spec's `from` and `to` stay unset, so `days` alone decides the window and the chart runs up
// to now.
GaugeHistorySpec pageHistory(
    std::string title, std::vector<GaugeHistorySpec::Series> keys, std::string unit, double scale, int days)
{
    GaugeHistorySpec spec;
    spec.keys = std::move(keys);
    spec.unit = std::move(unit);
    spec.scale = scale;
    spec.days = days;
    spec.title = std::move(title);
    spec.interactive = true;
    return spec;
}

// Decimal gigabytes: a bucket mean of 8,500,000,000 bytes is plotted as 8.5.
constexpr double kGigabyte = 1'000'000'000;

} // namespace

bool isTab(std::string_view id)
{
    // One side is a string_view, so the texts are compared, not the pointers; case counts, and
    // "CPU" is not a tab id.
    return std::any_of(kTabs.begin(), kTabs.end(), [id](const Choice& tab) { return id == tab.id; });
}

// The result may point into `detail`, so the caller must keep that text alive or copy the result.
std::string_view shownTab(std::string_view detail)
{
    return isTab(detail) ? detail : std::string_view("memory");
}

int windowDays(std::optional<double> stored)
{
    // The match is exact: 7.0 gives 7, while 7.5, 14 or an empty optional matches no window and
    // falls through to 1.
    for (const auto& [label, days] : kWindows)
        if (stored == double(days))
            return days;
    return 1;
}

std::string reading(const SystemReadings::Values& latest, std::string_view key, int decimals)
{
    return analysisNumber(SystemReadings::latestValue(latest, key), decimals);
}

std::vector<AnalysisTile> memoryTiles(const SystemReadings::Values& latest)
{
    return {
        seriesTile("Active memory", AnalysisTexts::byteReading(latest, memoryActive), memoryActive),
        seriesTile("Wired", AnalysisTexts::byteReading(latest, memoryWired), memoryWired),
        seriesTile("Compressed", AnalysisTexts::byteReading(latest, memoryCompressed), memoryCompressed),
        seriesTile("Swap used", AnalysisTexts::byteReading(latest, memorySwap), memorySwap),
    };
}

std::vector<AnalysisTile> cpuTiles(const SystemReadings::Values& latest, int processors)
{
    return {
        paletteTile("CPU in use", reading(latest, cpuTotal, 1) + "%", "Total computer capacity", "blue"),
        seriesTile("User + nice", reading(latest, cpuUser, 1) + "%", cpuUser),
        seriesTile("System", reading(latest, cpuSystem, 1) + "%", cpuSystem),
        paletteTile("Logical processors", fmt::format("{}", processors), "", ""),
    };
}

std::vector<AnalysisTile> storageTiles(const SystemReadings::Values& latest)
{
    return {
        paletteTile("Available to apps", AnalysisTexts::byteReading(latest, storageImportant), "", "teal"),
        seriesTile("Free space", AnalysisTexts::byteReading(latest, storageRaw), storageRaw),
        paletteTile("Total capacity", AnalysisTexts::byteReading(latest, storageTotal), "", ""),
    };
}

std::vector<AnalysisTile> batteryTiles(const SystemReadings::Values& latest)
{
    return {
        paletteTile("Charge", reading(latest, batteryCharge, 0) + "%", "", "green"),
        paletteTile("Time remaining", batteryTime(latest), "System estimate", ""),
    };
}

std::string batteryTime(const SystemReadings::Values& latest)
{
    // An empty optional compares unequal to 0.0, so an absent reading takes this branch too; the
    // minutes count only when the reading is exactly 0.
    if (SystemReadings::latestValue(latest, batteryExternal) != 0.0)
        return "On external power";
    const auto minutes = SystemReadings::latestValue(latest, batteryMinutes);
    // The fraction is dropped, not rounded: 93.8 minutes gives "About 93 min". A missing reading
    // and one that yields no whole number both end as "Not reported".
    const auto whole = minutes ? truncatedTowardZero(*minutes) : std::nullopt;
    if (!whole)
        return "Not reported";
    return fmt::format("About {} min", *whole);
}

BatteryMode batteryMode(const SystemReadings::Values& latest)
{
    // An absent reading equals neither 0.0 nor 1.0, so it falls through both tests to `checking`.
    const auto present = SystemReadings::latestValue(latest, batteryPresent);
    if (present == 0.0)
        return BatteryMode::none;
    if (present == 1.0)
        return BatteryMode::internal;
    return BatteryMode::checking;
}

std::string loadAverages(const SystemReadings::Values& latest)
{
    return reading(latest, load1, 1) + " / " + reading(latest, load5, 1) + " / " + reading(latest, load15, 1);
}

std::string measuredLine(const std::map<std::string, Date, std::less<>>& observed, std::string_view key,
    std::string_view suffix, const AnalysisTexts::TimeStyle& style)
{
    // The map's std::less<> comparator lets it be searched with a string_view, without building a
    // std::string for the lookup.
    const auto seen = observed.find(key);
    return "Measured "
        + (seen == observed.end() ? std::string("not yet") : AnalysisTexts::dateTime(seen->second, style))
        + std::string(suffix);
}

std::vector<std::pair<std::string, std::string>> memoryDefinitions(
    const SystemReadings::Values& latest, const std::string& pressure)
{
    return {
        { "Physical memory", AnalysisTexts::byteReading(latest, memoryPhysical) },
        { "Inactive pages", AnalysisTexts::byteReading(latest, memoryInactive) },
        { "Free pages", AnalysisTexts::byteReading(latest, memoryFree) },
        { "Latest pressure event", pressure },
    };
}

std::vector<PowerState> powerStates(const GaugeArchive& archive, const AnalysisTexts::TimeStyle& style)
{
    static constexpr std::size_t kShown = 20;
    const std::string key(batteryExternal);
    std::vector<PowerState> states;
    // Walks the archive from its back, so newest first relies on the buckets being stored oldest
    // first. Buckets without a mean for the key are skipped and do not use up one of the 20
    // places.
    for (auto bucket = archive.buckets.rbegin(); bucket != archive.buckets.rend() && states.size() < kShown; ++bucket) {
        const auto external = bucket->average(key);
        if (!external)
            continue;
        // The value is a mean over the bucket, so one that was on external power for part of the
        // time, with a mean of 0.5 for example, is labelled "Battery / mixed interval".
        states.push_back(PowerState { bucket->start, AnalysisTexts::dateShortTime(bucket->start, style),
            *external == 1.0 ? "External power" : "Battery / mixed interval" });
    }
    return states;
}

// The view picks cards from this list by index, so their order matters: on the memory tab the
// first card goes above the definitions and the second below them.
std::vector<GaugeHistorySpec> histories(std::string_view tab, int days)
{
    const auto key = [](std::string_view metric, const char* label) {
        return GaugeHistorySpec::Series { std::string(metric), label };
    };
    if (tab == "summary")
        return { pageHistory("CPU \u00B7 total capacity", { key(cpuTotal, "CPU") }, "%", 1, days),
            pageHistory("Memory counters", { key(memoryActive, "Active"), key(memoryCompressed, "Compressed") }, "GB",
                kGigabyte, days) };
    if (tab == "cpu")
        return { pageHistory(
            "Processor activity", { key(cpuUser, "User + nice"), key(cpuSystem, "System") }, "%", 1, days) };
    if (tab == "storage")
        return { pageHistory("Available capacity \u00B7 startup volume",
            { key(storageImportant, "Available to apps"), key(storageRaw, "Free space") }, "GB", kGigabyte, days) };
    if (tab == "battery")
        return { pageHistory("Charge history", { key(batteryCharge, "Charge") }, "%", 1, days) };
    // This tab needs its own empty answer, because an id that matches no test gets the memory
    // cards below.
    if (tab == "gpu")
        return {};
    return { pageHistory("Memory history",
                 { key(memoryActive, "Active"), key(memoryWired, "Wired"), key(memoryCompressed, "Compressed") }, "GB",
                 kGigabyte, days),
        pageHistory("Swap history", { key(memorySwap, "Swap") }, "GB", kGigabyte, days) };
}

} // namespace tallyvane::SystemAnalysisContent
