/*
 * Turns gauge buckets into chart contents and read-out texts. Buckets are first narrowed to the
 * time window, then passed around as pointers, so the vector they point into must outlive them
 * unchanged. A fixed table says which metrics make up which chart; each metric becomes points, and
 * these become line series with axes and ticks. `setMarks` runs on a finished block, before its
 * content is handed on, because it reads the block's points and writes into that content.
 */
#include "Tallyvane/System/Page/SystemHistoryContent.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "MeterCore/NumberText.h"
#include "MeterCore/WholeNumbers.h"
#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::SystemHistoryContent {

namespace {

// Memory gauges are plotted in units of 2^30 bytes, so axis limits and tick steps work on small
// numbers such as 1.5; percentages keep a scale of 1.
constexpr double kGiBScale = 1.0 / 1'073'741'824.0;

struct SeriesSpec {
    std::string key;
    std::string label;
    double scale;
};

struct BlockSpec {
    std::string title;
    std::vector<SeriesSpec> series;
    std::string unit;
    std::vector<std::string> palette; // chart palette keys
    int height;
    // Left out where the machine gave no reading in the window (the battery of a desktop).
    bool onlyWithReadings = false;
};

// Built once, on the first call; the order here is the order of the charts. The unit is more than
// a text: "%" selects whole-number labels in `axisLabel`, and "GB" selects the growing axis in
// `blocks`.
const std::vector<BlockSpec>& blockSpecs()
{
    static const std::vector<BlockSpec> specs {
        { "CPU", { { std::string(MetricKeys::cpuTotal), "Average", 1 } }, "%", { "orange" }, 80 },
        { "Memory",
            { { std::string(MetricKeys::memoryCompressed), "Compressed", kGiBScale },
                { std::string(MetricKeys::memorySwap), "Swap", kGiBScale } },
            "GB", { "purple", "red" }, 110 },
        { "Battery", { { std::string(MetricKeys::batteryCharge), "Charge", 1 } }, "%", { "green" }, 80, true },
    };
    return specs;
}

std::string figure(const GaugeBucket& bucket, std::string_view key)
{
    const auto value = bucket.average(std::string(key));
    return value ? SystemFormat::percent(*value) : std::string(SystemFormat::kMissing);
}

// Takes the bucket's unscaled average, since `SystemFormat::bytes` expects bytes and picks the
// unit itself; the chart scale is not applied here.
std::string memoryFigure(const GaugeBucket& bucket, std::string_view key)
{
    const auto value = bucket.average(std::string(key));
    return value ? SystemFormat::bytes(*value) : std::string(SystemFormat::kMissing);
}

} // namespace

// The result points into `buckets`: destroying that vector, or growing it so that it reallocates,
// leaves the pointers dangling.
std::vector<const GaugeBucket*> recentBuckets(const std::vector<GaugeBucket>& buckets, Date now)
{
    const Date since = now - Seconds(kWindowSeconds);
    std::vector<const GaugeBucket*> recent;
    for (const auto& bucket : buckets)
        if (bucket.start > since)
            recent.push_back(&bucket);
    return recent;
}

std::vector<GaugeBucket> shownBuckets(const std::vector<const GaugeBucket*>& recent)
{
    // Each key that `blockSpecs` or `readout` uses must be listed here, or its figures vanish from
    // the copies. The external power gauge has no chart and is kept for the read-out alone.
    static const std::string_view shown[] { MetricKeys::cpuTotal, MetricKeys::memoryCompressed, MetricKeys::memorySwap,
        MetricKeys::batteryCharge, MetricKeys::batteryExternal };
    std::vector<GaugeBucket> copies;
    copies.reserve(recent.size());
    for (const auto* bucket : recent) {
        GaugeBucket copy { bucket->start, bucket->seconds, {}, {} };
        for (const auto key : shown) {
            const auto sum = bucket->sums.find(key);
            const auto count = bucket->counts.find(key);
            // Sum and count are copied as a pair or not at all, so a copy never holds half of an
            // average.
            if (sum != bucket->sums.end() && count != bucket->counts.end()) {
                copy.sums[key] = sum->second;
                copy.counts[key] = count->second;
            }
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::vector<HistoryPoint> points(
    const std::vector<const GaugeBucket*>& recent, const std::string& key, const std::string& label, double scale)
{
    std::vector<HistoryPoint> result;
    // The last bucket that had this metric, not simply the last bucket: a stretch of buckets
    // without the metric widens the gap and can end the run.
    const GaugeBucket* previous = nullptr;
    int run = 0;
    for (const auto* bucket : recent) {
        const auto average = bucket->average(key);
        if (!average)
            continue;
        if (previous) {
            const double gap = (bucket->start - previous->start).count();
            // With 60-second buckets, starts at 0, 60 and 240 share a run, as 180 is not above 3 ×
            // 60; a next start at 421 is 181 away and opens run 1. Beside a 3600-second bucket the
            // limit is 10,800 seconds.
            if (gap > 3.0 * double(std::max(bucket->seconds, previous->seconds)))
                ++run;
        }
        result.push_back({ bucket->start, *average * scale, label, run });
        previous = bucket;
    }
    return result;
}

std::pair<Date, Date> timeRange(const std::vector<const GaugeBucket*>& recent, Date now)
{
    // `front` and `back` of an empty vector are undefined. Below, they stand for the earliest and
    // latest start, which holds only while the buckets are in time order.
    if (recent.empty())
        return { now, now };
    // A bucket begun after the page's clock last moved would otherwise make the range run backwards.
    return { std::min(recent.front()->start, now), std::max(recent.back()->start, now) };
}

double memoryTop(const std::vector<HistoryPoint>& points)
{
    if (points.empty())
        return 1.1;
    // The tenth on top leaves room above the curve: a largest value of 4 gives 4.4. The floor of 1
    // stops tiny amounts from filling the chart: 0.5 would give 0.55 and gets 1.
    double largest = -INFINITY;
    for (const auto& point : points)
        largest = std::max(largest, point.value);
    return std::max(1.0, 1.1 * largest);
}

std::string axisLabel(double value, const std::string& unit)
{
    if (unit == "%")
        return std::to_string(truncatedTowardZero(value).value_or(0)) + "%";
    // Memory marks fall on steps of 0.5 GB and finer below 2 GB: one decimal keeps 0.5 apart from 0.
    const double tenths = std::isfinite(value) ? std::trunc(value * 10) / 10 : 0;
    // The value was cut to tenths beforehand, so formatting cannot round it up: 0.96 reads "0.9",
    // not "1.0". A whole figure then loses its ".0": 2.04 becomes "2.0" and then "2".
    auto text = fmt::format("{:.1f}", tenths);
    if (text.ends_with(".0"))
        text.resize(text.size() - 2);
    return text + " " + unit;
}

const GaugeBucket* nearest(const std::vector<const GaugeBucket*>& recent, Date selection)
{
    const GaugeBucket* best = nullptr;
    double bestDistance = INFINITY;
    for (const auto* bucket : recent) {
        const double distance = std::abs((bucket->start - selection).count());
        // The strict comparison leaves the first of two equally near buckets in place, which is
        // the earlier one when the buckets are in time order.
        if (!best || distance < bestDistance) {
            best = bucket;
            bestDistance = distance;
        }
    }
    return best;
}

// Tests the same metric as the battery entry of `blockSpecs`, so the read-out's battery part and
// the battery chart appear together.
bool holdsBattery(const std::vector<const GaugeBucket*>& recent)
{
    const std::string charge(MetricKeys::batteryCharge);
    return std::ranges::any_of(recent, [&](const GaugeBucket* bucket) { return bucket->average(charge).has_value(); });
}

std::string readout(const GaugeBucket& bucket, bool withBattery, const Calendar& calendar, ClockText::HourCycle cycle)
{
    const auto local = calendar.local(bucket.start);
    std::string text = ClockText::weekday(local) + " " + ClockText::hourMinute(local, cycle);
    text += " \u00b7 CPU " + figure(bucket, MetricKeys::cpuTotal);
    text += " \u00b7 compressed " + memoryFigure(bucket, MetricKeys::memoryCompressed);
    text += " \u00b7 swap " + memoryFigure(bucket, MetricKeys::memorySwap);
    if (!withBattery)
        return text;
    text += " \u00b7 battery " + figure(bucket, MetricKeys::batteryCharge);
    const auto external = bucket.average(std::string(MetricKeys::batteryExternal));
    // A bucket's average may lie between off and on; from one half upwards it counts as on the
    // charger. A missing reading adds nothing.
    if (external && *external >= 0.5)
        text += " on charger";
    return text;
}

std::vector<Block> blocks(const std::vector<const GaugeBucket*>& recent, Date now)
{
    const auto [from, to] = timeRange(recent, now);
    std::vector<Block> result;
    for (const auto& spec : blockSpecs()) {
        // Holds the points of one series after another, not mixed by time; the loop below picks
        // them apart again by series name.
        std::vector<HistoryPoint> all;
        for (const auto& series : spec.series) {
            auto more = points(recent, series.key, series.label, series.scale);
            all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        // Only the battery entry can drop out. CPU and memory keep an empty chart with its axes
        // when there are no points.
        if (spec.onlyWithReadings && all.empty())
            continue;
        Block block { spec.title, spec.unit, spec.height, {}, {}, {} };
        // The set removes repeats and sorts the names, and a series without points is missing from
        // it. Colours go by position in this list: Compressed and Swap get purple and red, but
        // Swap alone comes first and gets purple.
        const std::set<std::string> present = [&] {
            std::set<std::string> texts;
            for (const auto& point : all)
                texts.insert(point.series);
            return texts;
        }();
        block.legend.assign(present.begin(), present.end());
        for (std::size_t i = 0; i < block.legend.size(); ++i) {
            ChartSeries series;
            series.name = block.legend[i];
            // Series beyond the palette share its last colour. The palette must not be empty, or
            // `size() - 1` would wrap around.
            series.colorKey = spec.palette[std::min(i, spec.palette.size() - 1)];
            int run = -1;
            for (const auto& point : all) {
                if (point.series != series.name)
                    continue;
                // A gap point at the new run's first time breaks the line there. Points of runs 0,
                // 0, 1 thus become four: two values, the gap, and the last value. The starting -1
                // means that no gap comes before the first point.
                if (run >= 0 && point.run != run)
                    series.points.push_back({ unixSeconds(point.time), kChartGap });
                run = point.run;
                series.points.push_back({ unixSeconds(point.time), point.value });
            }
            block.content.series.push_back(std::move(series));
        }
        block.content.xDomain = std::pair(unixSeconds(from), unixSeconds(to));
        block.content.yDomain = std::pair(0.0, spec.unit == "GB" ? memoryTop(all) : 100.0);
        block.content.valueText = [unit = spec.unit](double value) { return axisLabel(value, unit); };
        // Three marks: the charts are 80 and 110 points high.
        block.content.yTicks.emplace();
        for (const double tick : ChartScale::valueTicks(0, block.content.yDomain->second, 3))
            block.content.yTicks->emplace_back(tick, axisLabel(tick, spec.unit));
        // Moved last, because the series and `memoryTop` above still read `all`.
        block.points = std::make_shared<const std::vector<HistoryPoint>>(std::move(all));
        result.push_back(std::move(block));
    }
    return result;
}

void setMarks(Block& block, const Calendar& calendar, ClockText::HourCycle cycle)
{
    const auto& points = block.points;
    // The function holds its own share of the points, so the marks stay valid after the content is
    // moved into a chart and the block is gone.
    const auto at = [points](std::size_t index) {
        const HistoryPoint& point = (*points)[index];
        return ChartPoint { unixSeconds(point.time), point.value, point.value };
    };
    // Counts the real points only: the gap points of the drawn series are not in this list and get
    // no mark.
    block.content.markSource.count = points->size();
    block.content.markSource.at = at;
    block.content.markSource.element = [points, at, unit = block.unit, calendar, cycle](std::size_t index) {
        const HistoryPoint& point = (*points)[index];
        const auto local = calendar.local(point.time);
        const std::string line = point.series + std::to_string(point.run);
        return ChartMarkElement { line,
            fmt::format("Time {} {}, {} {}, Run {}, Series {}", ClockText::weekday(local),
                ClockText::hourMinute(local, cycle), unit, NumberText::significant(point.value, 3), line, point.series),
            at(index) };
    };
}

} // namespace tallyvane::SystemHistoryContent
