/*
 * Turns traffic samples and buckets into the tiles, captions, charts and read-outs of the
 * bandwidth page. Samples pass through plotPoints, which numbers the unbroken runs, and then
 * rateChart, which draws a line per run and direction. Buckets pass through volumeInterval and
 * volumeIntervals, which merge them into wider intervals, and then volumeChart; bucketReadout can
 * search the same intervals. Everything is computed from the arguments, with no state kept between
 * calls, so the caller must give the same gap limit and range to the functions that belong
 * together.
 */
#include "Tallyvane/Bandwidth/Page/TrafficContent.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "BandwidthCore/ByteFormat.h"
#include "MeterCore/NumberText.h"
#include "Tallyvane/Charts/ChartScale.h"

namespace tallyvane::TrafficContent {

namespace {

constexpr const char* kDash = "\u2014";

std::string rateText(const BandwidthUISettings& settings, double bytesPerSecond)
{
    return ByteFormat::rate(settings.units, settings.unitScale, settings.roundScaledMeasurements, bytesPerSecond);
}

std::string totalText(const BandwidthUISettings& settings, double bytes)
{
    // Clamping comes first because the sums are doubles: NaN and negative totals read as 0 and
    // huge ones stay within the integer range.
    return ByteFormat::total(clampedBytes(bytes), settings.roundScaledMeasurements);
}

std::pair<double, double> xDomain(Date start, Date end)
{
    // At least 60 seconds wide, so an empty or reversed range still gives an axis with a positive
    // length.
    return { unixSeconds(start), std::max(unixSeconds(end), unixSeconds(start) + 60) };
}

// The rule at the inspected time, offered to assistive technology after the readings.
void addInspectionRule(ChartContent& content, std::optional<Date> inspection, const PageClock& clock)
{
    if (!inspection)
        return;
    auto rule = series("Inspection", ChartMark::rule, "secondary");
    rule.lineWidth = 1;
    // The rule has a time but no reading, so its y is the gap value.
    rule.points.push_back({ unixSeconds(*inspection), kChartGap });
    // The element copies the rule's name and point, so it must be added before the rule is moved
    // into the series.
    content.markElements.push_back(
        { rule.name, fmt::format("{} {}", rule.name, clock.dateStandardTime(*inspection)), rule.points.back() });
    content.series.push_back(std::move(rule));
}

} // namespace

ChartSeries series(std::string name, ChartMark mark, std::string colorKey)
{
    ChartSeries made;
    made.name = std::move(name);
    made.mark = mark;
    made.colorKey = std::move(colorKey);
    return made;
}

std::vector<Tile> tiles(
    const Rates& rates, const std::vector<TrafficBucket>& rangeBuckets, const BandwidthUISettings& settings)
{
    // No reading at all gives a dash. While collecting, the smoothed rates are shown; otherwise
    // the raw latest sample, or a rate of 0 if there is none.
    const auto rate = [&](bool download) -> std::string {
        if (!rates.hasReading)
            return kDash;
        if (rates.collecting)
            return rateText(settings, download ? rates.currentDownload : rates.currentUpload);
        const auto& sample = rates.latest;
        return rateText(settings, sample ? (download ? sample->download : sample->upload) : 0);
    };
    const auto [received, sent] = countedBytesOf(rangeBuckets);
    return { { "Download", rate(true), "blue" }, { "Upload", rate(false), "teal" },
        { "Received", totalText(settings, received), "" }, { "Sent", totalText(settings, sent), "" } };
}

std::string ratesCaption(const std::vector<TrafficBucket>& rangeBuckets)
{
    return rangeBuckets.empty() ? "No retained totals for this range. Rates show the latest reading."
                                : "Rates: latest reading \u00b7 totals: selected range";
}

std::string coverageNote(const std::vector<TrafficBucket>& rangeBuckets, const PageClock& clock)
{
    if (rangeBuckets.empty())
        return "No aggregate readings retained for this range. History is recorded only while monitoring runs.";
    double observed = 0;
    bool hours = false;
    for (const auto& bucket : rangeBuckets) {
        observed += bucket.observedSeconds;
        // One bucket longer than a minute is enough to make the note say that hour buckets are
        // included.
        hours = hours || bucket.seconds > 60;
    }
    // Takes the first bucket as the earliest, so the buckets must come in time order. An observed
    // time of 5,400 seconds reads as 1.5 measured hours, however long the range is.
    return fmt::format("Available from {} \u00b7 {:.1f} measured hours \u00b7 {}. Only buckets starting within this "
                       "range are totalled; gaps are not zero usage.",
        clock.dateShortTime(rangeBuckets.front().start), observed / 3'600,
        hours ? "minute/hour buckets" : "minute buckets");
}

double gapLimit(const BandwidthUISettings& settings)
{
    // A 5-second interval gives 10 seconds and a 12-second interval gives 36, so a late reading or
    // two does not break the line.
    return settings.samplingIntervalSeconds >= 10 ? 3.0 * settings.samplingIntervalSeconds : 10.0;
}

std::vector<BandwidthPlotPoint> plotPoints(
    const std::deque<TrafficSample>& history, Date start, Date end, double gapLimit)
{
    std::vector<BandwidthPlotPoint> points;
    for (const auto& sample : history) {
        // The end is excluded, so a sample on the border of two adjoining ranges belongs to the
        // later one.
        if (sample.time < start || sample.time >= end)
            continue;
        int run = 0;
        // Compares with the last sample kept, so the history must be in time order. With a limit
        // of 10, samples at 0, 5, 16 and 20 seconds get runs 0, 0, 1, 1; a pause of exactly 10
        // would not start a new run.
        if (!points.empty())
            run = points.back().run + ((sample.time - points.back().sample.time).count() > gapLimit ? 1 : 0);
        points.push_back({ sample, run });
    }
    return points;
}

ChartContent rateChart(const std::vector<BandwidthPlotPoint>& points, const BandwidthUISettings& settings, Date start,
    Date end, std::optional<Date> inspection, const PageClock& clock)
{
    // Samples are in bytes per second: 1,250,000 is drawn as 10 Mbps or as 1.25 MB/s. The factor
    // and the axis label must follow the same setting.
    const double factor = settings.units == UnitPreference::bits ? 8 : 1;
    ChartContent content;
    content.xDomain = xDomain(start, end);
    content.yAxisLabel = settings.units == UnitPreference::bits ? "Mbps" : "MB/s";
    content.valueText = [](double value) { return fmt::format("{:.2f}", value); };
    for (const auto& point : points) {
        // Finds the line of this direction and run by its name, such as "down0", or adds it.
        // Separate series keep the chart from joining readings across a gap.
        const auto runSeries = [&](const char* prefix, const char* color, bool dashed) -> ChartSeries& {
            const std::string name = fmt::format("{}{}", prefix, point.run);
            for (auto& existing : content.series)
                if (existing.name == name)
                    return existing;
            ChartSeries added = series(name, ChartMark::line, color);
            if (dashed)
                added.dashPattern = { 4, 3 };
            added.lineWidth = dashed ? 1 : 1.5;
            content.series.push_back(std::move(added));
            return content.series.back();
        };
        const double x = unixSeconds(point.sample.time);
        const std::string time = clock.dateStandardTime(point.sample.time);
        // The run keys only keep the lines apart; a reading is spoken by its direction.
        for (auto [prefix, label, color, dashed, bytes] :
            { std::tuple("down", "Download", "blue", false, point.sample.download),
                std::tuple("up", "Upload", "teal", true, point.sample.upload) }) {
            // The reference is used up within this pass, before the next call can add another
            // series.
            ChartSeries& line = runSeries(prefix, color, dashed);
            line.points.push_back({ x, bytes * factor / 1e6 });
            content.markElements.push_back({ label,
                fmt::format("Time {}, Rate {} {}", time, content.valueText(line.points.back().y), content.yAxisLabel),
                line.points.back() });
        }
    }
    // Comes after the readings, so the rule is the last element and the last series.
    addInspectionRule(content, inspection, clock);
    return content;
}

ChartContent directionBars(const std::vector<TrafficBucket>& buckets, const PageClock& clock)
{
    ChartContent content;
    content.yAxisLabel = "MB per interval";
    // Significant digits, so a quiet day's axis does not read 0.00 on every mark.
    content.valueText = [](double value) { return NumberText::significant(value, 3) + " MB"; };
    ChartSeries download = series("Download", ChartMark::bar, "blue");
    ChartSeries upload = series("Upload", ChartMark::bar, "teal");
    download.points.reserve(buckets.size());
    upload.points.reserve(buckets.size());
    // The volumes come counted (countedBytes), so none is below zero.
    const auto megabytes = [](double bytes) { return bytes / 1e6; };
    // The tallest bar of both directions sets the axis; when it stays 0, a height of 1 MB is used
    // so the axis still has a length.
    double top = 0;
    for (const auto& bucket : buckets) {
        // Side by side inside the bucket's own interval, download on the left.
        const double x = unixSeconds(bucket.start);
        const double half = double(bucket.seconds) / 2;
        // Each bar fills nine tenths of its half. In a 60-second bucket download runs from 0 to 27
        // seconds and upload from 30 to 57, which leaves a narrow space after both.
        download.points.push_back({ x, megabytes(bucket.download), 0, x + half * 0.9 });
        upload.points.push_back({ x + half, megabytes(bucket.upload), 0, x + half * 1.9 });
        top = std::max({ top, download.points.back().y, upload.points.back().y });
        const std::string time = clock.dateShortTime(bucket.start);
        // Both bars were pushed just above, so the last point of each series belongs to this
        // bucket.
        for (const ChartSeries* bars : { &download, &upload })
            content.markElements.push_back(
                { bars->name, fmt::format("Time {}, MB {}", time, NumberText::significant(bars->points.back().y, 3)),
                    bars->points.back() });
    }
    // From zero up, also with nothing or only zeros to draw, to a mark at or above the tallest bar.
    content.yDomain = ChartScale::markedRange(0.0, top > 0 ? top : 1.0, ChartScale::kValueMarks);
    content.series.push_back(std::move(download));
    content.series.push_back(std::move(upload));
    return content;
}

std::int64_t volumeInterval(Date start, Date end)
{
    static constexpr std::int64_t kSteps[] = { 60, 300, 600, 900, 1'800, 3'600, 7'200, 10'800, 21'600, 43'200, 86'400 };
    // A reversed range counts as empty and so gets the shortest step.
    const double span = std::max(0.0, (end - start).count());
    // The steps must stay in ascending order, as the first that fits wins. For 24 hours, 60
    // seconds gives 1,440 intervals and 300 gives 288, both too many; 600 gives 144 and is chosen.
    for (const auto step : kSteps)
        if (span / double(step) <= double(kMaxVolumeIntervals))
            return step;
    // Ranges longer than 150 days end here, with day intervals that exceed the limit.
    return kSteps[std::size(kSteps) - 1];
}

std::vector<TrafficBucket> volumeIntervals(
    const std::vector<TrafficBucket>& rangeBuckets, std::int64_t interval, const Calendar& calendar)
{
    // The interval holding a moment: its local day's midnight, or the last mark of the local clock
    // a whole number of intervals after that midnight.
    const auto intervalOf = [&](Date moment) -> std::pair<Date, std::int64_t> {
        const Date midnight = calendar.startOfDay(moment);
        // The length is measured to the next midnight, because a day on which the clocks change
        // lasts 23 or 25 hours in many zones.
        if (interval >= 86'400)
            return { midnight, std::llround((calendar.startOfNextDay(moment) - midnight).count()) };
        const auto wall = calendar.local(moment);
        const auto sinceMidnight = std::int64_t(wall.hour) * 3'600 + wall.minute * 60 + std::int64_t(wall.second);
        // Integer division rounds down to the last mark. At 15:47:30 with two-hour intervals,
        // 56,850 seconds become 50,400, which is 14:00.
        const auto mark = sinceMidnight / interval * interval;
        // Goes back through the calendar instead of adding seconds to midnight, so the marks stay
        // on the local clock after a clock change. Seconds can be left out because the steps of
        // volumeInterval are whole minutes.
        return { calendar.instant({ .year = wall.year,
                     .month = wall.month,
                     .day = wall.day,
                     .hour = int(mark / 3'600),
                     .minute = int(mark % 3'600 / 60) }),
            interval };
    };
    // The map is keyed by interval start, so the result is in time order whatever the order of the
    // input. Intervals without buckets get no entry and stay gaps in the chart.
    std::map<Date, TrafficBucket> merged;
    for (const auto& bucket : rangeBuckets) {
        const auto [at, seconds] = intervalOf(bucket.start);
        // An entry that exists is left as it is and added to; a new one starts with zero sums.
        auto& sum = merged.try_emplace(at, TrafficBucket { at, seconds, 0, 0, 0 }).first->second;
        // Each volume is counted before it is added, which directionBars relies on for bars that
        // never go below zero.
        sum.download += countedBytes(bucket.download);
        sum.upload += countedBytes(bucket.upload);
        sum.observedSeconds += bucket.observedSeconds;
    }
    std::vector<TrafficBucket> list;
    list.reserve(merged.size());
    for (auto& [at, sum] : merged)
        list.push_back(std::move(sum));
    return list;
}

ChartContent volumeChart(const std::vector<TrafficBucket>& intervals, Date start, Date end, const PageClock& clock)
{
    ChartContent content = directionBars(intervals, clock);
    // directionBars sets just the y axis; the time axis comes from the selected range, so empty
    // stretches at either end stay visible.
    content.xDomain = xDomain(start, end);
    return content;
}

std::optional<std::string> sampleReadout(const std::deque<TrafficSample>& history, Date inspection, double gapLimit,
    bool hasReading, const BandwidthUISettings& settings, const PageClock& clock)
{
    const TrafficSample* best = nullptr;
    // Searches the whole history, not just the shown range. The strict comparison keeps the
    // earlier entry when two samples are equally near.
    for (const auto& sample : history)
        if (!best || std::abs((sample.time - inspection).count()) < std::abs((best->time - inspection).count()))
            best = &sample;
    // A sample exactly at the limit is refused: with a limit of 10, one 9.9 seconds away is shown
    // and one 10 seconds away is not. An empty history also ends here.
    if (!best || !(std::abs((best->time - inspection).count()) < gapLimit))
        return std::nullopt;
    return fmt::format("{} \u00b7 \u2193 {} \u00b7 \u2191 {}", clock.dateStandardTime(best->time),
        hasReading ? rateText(settings, best->download) : kDash, hasReading ? rateText(settings, best->upload) : kDash);
}

std::optional<std::string> bucketReadout(const std::vector<TrafficBucket>& buckets, Date inspection,
    const BandwidthUISettings& settings, const PageClock& clock)
{
    // The bars of a bucket span its interval: the one under the pointer is the one that holds it.
    const auto held = std::find_if(buckets.begin(), buckets.end(), [&](const TrafficBucket& bucket) {
        // The end is excluded, so a time on the border of two adjoining buckets belongs to the
        // later one.
        return bucket.start <= inspection && (inspection - bucket.start).count() < double(bucket.seconds);
    });
    if (held == buckets.end())
        return std::nullopt;
    return fmt::format("{} \u00b7 \u2193 {} \u00b7 \u2191 {} \u00b7 {:.0f} measured seconds",
        clock.dateShortTime(held->start), totalText(settings, held->download), totalText(settings, held->upload),
        held->observedSeconds);
}

} // namespace tallyvane::TrafficContent
