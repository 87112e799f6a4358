/*
 * Checks, on small fixed inputs, the texts, figures and charts that the traffic, internet, network
 * and app detail pages show. Most tests call a content function directly and compare the strings
 * or chart series it returns; two also set the chart on a view and read what its accessible
 * elements say. Samples, buckets and checks are placed by seconds from one shared start time, and
 * dates are written with a UTC clock, so the expected texts do not follow the machine's time zone.
 * Volume charts go through a helper that picks an interval length, folds the buckets into
 * intervals and then draws them. The tests share only constants and helpers that keep no changing
 * state, so their order does not matter.
 */
#include <deque>
#include <string>
#include <vector>

#include <QUrlQuery>

#include <gtest/gtest.h>

#include "Tallyvane/Bandwidth/Page/AppDetailContent.h"
#include "Tallyvane/Bandwidth/Page/InternetContent.h"
#include "Tallyvane/Bandwidth/Page/NetworkContent.h"
#include "Tallyvane/Bandwidth/Page/TrafficContent.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"

using namespace tallyvane;

namespace {

const PageClock& utcClock()
{
    // Built once on first use and kept for the whole run, so the returned reference stays valid.
    // The fixed UTC calendar and 24-hour cycle are what let the tests below spell out times such
    // as 06:13.
    static const PageClock clock { Clock::system(), Calendar::utc(), ClockText::HourCycle::twentyFourHour };
    return clock;
}

// Lies 800 s past the hour and 20 s past the minute, so a bucket placed here is not aligned to the
// clock. Moving it changes the expected date texts and how the buckets fall into intervals.
const Date kStart = dateFromUnixSeconds(1'772'000'000); // 2026-02-25T06:13:20Z

// Upload defaults to 0 because several tests look at the download or the timing alone. Rates are
// in bytes per second: 1'500 reads as 1.50 KB/s.
TrafficSample sample(double offset, double download, double upload = 0)
{
    return { kStart + Seconds(offset), download, upload, 0, 0 };
}

// The volume chart of the range's buckets in UTC, in the intervals the range takes.
ChartContent volumes(const std::vector<TrafficBucket>& buckets, Date start, Date end)
{
    // The interval length comes from the range, not from the buckets, and the same UTC calendar
    // serves both the folding and the chart. With two different calendars the bars and their time
    // labels could disagree.
    return TrafficContent::volumeChart(
        TrafficContent::volumeIntervals(buckets, TrafficContent::volumeInterval(start, end), Calendar::utc()), start,
        end, PageClock { .calendar = Calendar::utc() });
}

// Walks one set of rates through three states: a reading kept with collection off, collection on,
// and no reading at all. The totals are checked beside them, first without buckets and then with
// two.
TEST(TrafficPageContent, RatesTilesFollowCollectionAndEmptyRangesReadZeroWithTheirCaption)
{
    BandwidthUISettings settings;
    // A reading exists but nothing is being collected. The smoothed rates, 5'000 and 6'000, differ
    // from the sample's 1'500 and 2'500, so the tile text tells which of the two was used.
    TrafficContent::Rates rates { true, false, 5'000, 6'000, sample(0, 1'500, 2'500) };
    auto tiles = TrafficContent::tiles(rates, {}, settings);
    EXPECT_EQ(tiles[0].value, "1.50 KB/s"); // monitoring off: the retained sample, not the smoothed rate
    EXPECT_EQ(tiles[1].value, "2.50 KB/s");
    EXPECT_EQ(tiles[2].value, "0 B");
    EXPECT_EQ(tiles[3].value, "0 B");
    EXPECT_EQ(TrafficContent::ratesCaption({}), "No retained totals for this range. Rates show the latest reading.");
    EXPECT_EQ(TrafficContent::coverageNote({}, utcClock()),
        "No aggregate readings retained for this range. History is recorded only while monitoring runs.");

    rates.collecting = true;
    // Downloads add up to 1'234'567 bytes, shown as 1.23 MB. The upload of 1e30 is far beyond a
    // 64-bit integer, so that total has to be limited before it is converted. The last fields,
    // 3'000 and 2'400 measured seconds, make the 1.5 hours of the note, although the buckets span
    // 3'660 s.
    const std::vector<TrafficBucket> buckets { { kStart, 3'600, 1'000'000, 234'567, 3'000 },
        { kStart + Seconds(3'600), 60, 234'567, 1e30, 2'400 } };
    tiles = TrafficContent::tiles(rates, buckets, settings);
    EXPECT_EQ(tiles[0].value, "5.00 KB/s");
    EXPECT_EQ(tiles[2].value, "1.23 MB");
    EXPECT_EQ(tiles[3].value, "9000000 TB"); // clamped, never overflowing
    // Without a reading the tile shows a dash even though collection is on and a smoothed rate of
    // 5'000 is present; a zero would look like a measured idle line.
    rates.hasReading = false;
    EXPECT_EQ(TrafficContent::tiles(rates, buckets, settings)[0].value, "\u2014");
    EXPECT_EQ(TrafficContent::coverageNote(buckets, utcClock()),
        "Available from Feb 25, 2026 at 06:13 \u00b7 1.5 measured hours \u00b7 minute/hour buckets. Only buckets "
        "starting within this range are totalled; gaps are not zero usage.");
}

TEST(TrafficPageContent, RunsBreakOnlyAfterMoreThanTheGapLimit)
{
    BandwidthUISettings settings;
    settings.samplingIntervalSeconds = 3;
    // Both limits fit three sampling intervals with a floor of 10 s: an interval of 3 s would give
    // 9 and is raised to 10, while 12 s gives 36.
    const double gap = TrafficContent::gapLimit(settings);
    EXPECT_EQ(gap, 10);
    settings.samplingIntervalSeconds = 12;
    EXPECT_EQ(TrafficContent::gapLimit(settings), 36);

    // The gaps are 3, 3, 25, 3 and 10 s, so one lies clearly beyond the limit of 10 and one
    // exactly on it.
    const std::deque<TrafficSample> history { sample(0, 1), sample(3, 1), sample(6, 1), sample(31, 1), sample(34, 1),
        sample(44, 1) };
    const auto points = TrafficContent::plotPoints(history, kStart, kStart + Seconds(60), gap);
    std::vector<int> runs;
    for (const auto& point : points)
        runs.push_back(point.run);
    EXPECT_EQ(runs, (std::vector<int> { 0, 0, 0, 1, 1, 1 })); // 25 s splits, exactly 10 s does not
    // No inspected time is passed, so the series are the runs' lines and nothing else; a given
    // time would add a rule after them.
    const auto chart = TrafficContent::rateChart(points, {}, kStart, kStart + Seconds(60), std::nullopt, utcClock());
    std::vector<std::string> names;
    for (const auto& series : chart.series)
        names.push_back(series.name);
    // Each run gives two series, download first, numbered by its run. Separate series are what
    // keep a line from being drawn across the gap.
    EXPECT_EQ(names, (std::vector<std::string> { "down0", "up0", "down1", "up1" }));
    // Only the upload runs are dashed (their pattern is measured in the drawn pixels).
    EXPECT_FALSE(chart.series[1].dashPattern.empty());
    EXPECT_TRUE(chart.series[0].dashPattern.empty());
}

// A screen reader finds each reading once per line, named by its direction whatever run it is in,
// with its time and rate in the axis' unit; then the rule at the inspected time, across the plot.
TEST(TrafficPageContent, TheRateChartSpeaksReadingsByDirectionAndTheInspectedTime)
{
    // The 28 s between the last two samples exceed the limit of 10, so the third reading is in a
    // second run. In bits, 250'000 bytes per second make 2.00 Mbps, and 1 byte per second rounds
    // to 0.00.
    const std::deque<TrafficSample> history { sample(0, 250'000), sample(3, 1), sample(31, 1) };
    const auto points = TrafficContent::plotPoints(history, kStart, kStart + Seconds(60), 10);
    // Without a second run the check that names carry no run number would prove nothing, so the
    // test stops here if the split is missing.
    ASSERT_EQ(points.back().run, 1);
    BandwidthUISettings settings;
    settings.units = UnitPreference::bits;
    const Date inspected = kStart + Seconds(31);
    ChartView view;
    view.resize(400, 200);
    view.setContent(TrafficContent::rateChart(points, settings, kStart, kStart + Seconds(60), inspected, utcClock()));
    // Formats with the chart's own clock, so the comparison is about which time is spoken and in
    // what order, not about the date format.
    const auto time = [](double seconds) { return utcClock().dateStandardTime(kStart + Seconds(seconds)); };
    using Spoken = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ChartElements::spoken(view),
        (Spoken { { "Download", "Time " + time(0) + ", Rate 2.00 Mbps" },
            { "Upload", "Time " + time(0) + ", Rate 0.00 Mbps" },
            { "Download", "Time " + time(3) + ", Rate 0.00 Mbps" },
            { "Upload", "Time " + time(3) + ", Rate 0.00 Mbps" },
            { "Download", "Time " + time(31) + ", Rate 0.00 Mbps" },
            { "Upload", "Time " + time(31) + ", Rate 0.00 Mbps" }, { "Inspection", "Inspection " + time(31) } }));
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(chart, nullptr);
    // Three readings in two directions make six elements and the inspection rule is the seventh,
    // so index 6 below is the rule. The count must hold before that child is used.
    ASSERT_EQ(chart->childCount(), 7);
    const QRect rule = chart->child(6)->rect();
    const QRectF plot = view.plotRect();
    // Accessible rectangles are in screen coordinates and have to be mapped back into the view
    // before they are compared with the plot. They are also whole pixels while the plot rectangle
    // is fractional, hence the tolerances.
    EXPECT_NEAR(view.mapFromGlobal(rule.topLeft()).y(), plot.top(), 1) << "the rule's element spans the plot";
    EXPECT_NEAR(rule.height(), plot.height(), 1.5);
}

TEST(TrafficPageContent, UnitsScaleTheRateChartAndTheDomainSpansAtLeastAMinute)
{
    const std::deque<TrafficSample> history { sample(0, 1'250'000) };
    // A range of only 5 s, shorter than the smallest span the time axis may have.
    const auto points = TrafficContent::plotPoints(history, kStart, kStart + Seconds(5), 10);
    BandwidthUISettings settings;
    settings.units = UnitPreference::bits;
    auto chart = TrafficContent::rateChart(points, settings, kStart, kStart + Seconds(5), kStart, utcClock());
    // 1'250'000 bytes per second times 8 is 10 Mbps; the same reading is 1.25 MB/s further down,
    // so the unit setting scales the points as well as the label.
    EXPECT_EQ(chart.series[0].points[0].y, 10);
    EXPECT_EQ(chart.yAxisLabel, "Mbps");
    // The axis keeps its start and moves its end, from 5 s to 60 s after it.
    EXPECT_EQ(chart.xDomain, std::pair(unixSeconds(kStart), unixSeconds(kStart) + 60));
    // The inspection rule comes last, after the reading lines, which keeps the indexes of those
    // lines the same with or without it.
    EXPECT_EQ(chart.series.back().name, "Inspection");
    settings.units = UnitPreference::bytes;
    chart = TrafficContent::rateChart(points, settings, kStart, kStart + Seconds(5), std::nullopt, utcClock());
    EXPECT_EQ(chart.series[0].points[0].y, 1.25);
    EXPECT_EQ(chart.yAxisLabel, "MB/s");

    const std::vector<TrafficBucket> buckets { { kStart, 60, 2e6, 1e6, 60 } };
    const auto volume = volumes(buckets, kStart, kStart + Seconds(7'200));
    EXPECT_EQ(volume.yAxisLabel, "MB per interval");
    ASSERT_EQ(volume.series.size(), 2u);
    EXPECT_EQ(volume.series[0].points[0].y, 2);
    EXPECT_EQ(volume.series[1].points[0].y, 1);
    // The right edge of the download bar must be less than the left edge of the upload bar, so the
    // pair does not overlap.
    EXPECT_LT(volume.series[0].points[0].x1, volume.series[1].points[0].x); // download on the left
}

// Intervals over a thousand megabytes: the axis marks and the values a screen reader hears of each
// bar are plain megabytes, as on a quiet day.
TEST(TrafficPageContent, LargeVolumesReadInPlainMegabytes)
{
    // One bucket in a range of a week, so the chart has a single interval with one bar for each
    // direction. 1'087.6 checks rounding to whole megabytes.
    const std::vector<TrafficBucket> buckets { { kStart, 3'600, 1'087.6e6, 2'345e6, 3'600 } };
    const auto volume = volumes(buckets, kStart, kStart + Seconds(7 * 86'400));
    // Both are optional and are used just below, so the test has to stop if either is missing.
    ASSERT_TRUE(volume.yDomain && volume.valueText);
    std::vector<std::string> marks;
    for (const double mark :
        ChartScale::valueTicks(volume.yDomain->first, volume.yDomain->second, ChartScale::kValueMarks))
        marks.push_back(volume.valueText(mark));
    // The largest bar is 2'345, so marks 500 apart reach 2500. From 1000 on they change neither to
    // GB nor to grouped digits.
    EXPECT_EQ(marks, (std::vector<std::string> { "0 MB", "500 MB", "1000 MB", "1500 MB", "2000 MB", "2500 MB" }));

    ChartView view;
    view.resize(400, 200);
    view.setContent(volume);
    const auto spoken = ChartElements::spoken(view);
    ASSERT_EQ(spoken.size(), 2u);
    // Cuts at the last comma, since the time that comes before the value may contain commas of its
    // own.
    const auto value = [](const std::string& text) { return text.substr(text.rfind(", ") + 2); };
    EXPECT_EQ(value(spoken[0].second), "MB 1088");
    EXPECT_EQ(value(spoken[1].second), "MB 2345");
}

// A volume is never below zero: the axis starts there with nothing to draw, with only quiet
// intervals and with a stored count below zero; and a day of minutes is drawn as pairs of bars wide
// enough to read, which the caption describes.
TEST(TrafficPageContent, VolumesStandOnZeroInIntervalsThatReadAsBars)
{
    const Date end = kStart + Seconds(86'400);
    const auto domain
        = [&](const std::vector<TrafficBucket>& buckets) { return volumes(buckets, kStart, end).yDomain; };
    // With nothing above zero the top falls back to 1, so the axis still has a height to scale by.
    EXPECT_EQ(domain({}), std::pair(0.0, 1.0));
    EXPECT_EQ(domain({ { kStart, 60, 0, 0, 60 } }), std::pair(0.0, 1.0));
    const std::vector<TrafficBucket> negative { { kStart, 60, -5e6, 2e6, 60 } };
    // The top comes from the upload of 2 MB, and the download of -5 MB does not pull the bottom
    // below zero. The next check shows that the bar itself is drawn at 0.
    EXPECT_EQ(domain(negative), std::pair(0.0, 2.0));
    EXPECT_EQ(volumes(negative, kStart, end).series[0].points[0].y, 0);

    // A day of minute buckets, 1 MB down and 0.5 MB up each.
    std::vector<TrafficBucket> day;
    // The range starts at 06:13:20 and its intervals are 10 minutes of the clock, so the minutes
    // fall into 145 intervals, not 144: the first holds 7 of them, the last 3 and the others 10
    // each.
    for (int minute = 0; minute < 1'440; ++minute)
        day.push_back({ kStart + Seconds(60.0 * minute), 60, 1e6, 5e5, 60 });
    const auto chart = volumes(day, kStart, end);
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_LE(chart.series[0].points.size(), TrafficContent::kMaxVolumeIntervals);
    double down = 0;
    double up = 0;
    // Both series are read with one index, which relies on them having a bar for the same
    // intervals in the same order.
    for (std::size_t i = 0; i < chart.series[0].points.size(); ++i) {
        down += chart.series[0].points[i].y;
        up += chart.series[1].points[i].y;
        EXPECT_LT(chart.series[0].points[i].x1, chart.series[1].points[i].x) << "download left of upload, apart";
    }
    // 1'440 minutes of 1 MB and of 0.5 MB: folding into wider intervals must neither lose nor
    // repeat a bucket, including those in the partly filled first and last intervals.
    EXPECT_DOUBLE_EQ(down, 1'440);
    EXPECT_DOUBLE_EQ(up, 720);
    // The length grows with the range to keep the number of bars bounded: a day in steps of 600 s
    // is 144 intervals, 30 days in steps of 21'600 s are 120.
    EXPECT_EQ(TrafficContent::volumeInterval(kStart, end), 600);
    EXPECT_EQ(TrafficContent::volumeInterval(kStart, kStart + Seconds(30 * 86'400)), 21'600);
}

// Intervals start on the user's clock whatever the zone's offset: two hours from 00:00 in Berlin
// (UTC+1), a day at local midnight, half hours at :00 and :30 in Kolkata (UTC+5:30).
TEST(TrafficPageContent, VolumeIntervalsStartOnTheLocalClock)
{
    const auto berlin = *Calendar::named("Europe/Berlin");
    const Date ten = berlin.instant(2026, 2, 25, 10);
    // These hours start at 09:00, 10:00 and 11:00 in Berlin. Two-hour steps on the local clock put
    // the first alone and the other two together, giving 1 and 6 MB; steps counted in UTC would
    // pair the first two and give 3 and 4.
    const std::vector<TrafficBucket> hours { { ten - Seconds(3'600), 3'600, 1e6, 0, 3'600 },
        { ten, 3'600, 2e6, 0, 3'600 }, { ten + Seconds(3'600), 3'600, 4e6, 0, 1'800 } };
    const auto twoHours = TrafficContent::volumeIntervals(hours, 7'200, berlin);
    ASSERT_EQ(twoHours.size(), 2u);
    EXPECT_EQ(twoHours[0], (TrafficBucket { ten - Seconds(7'200), 7'200, 1e6, 0, 3'600 }));
    // The second field is the length of the interval and the last is the measured time, which is
    // summed: 3'600 and 1'800 make 5'400. An interval can therefore be longer than what was
    // measured in it.
    EXPECT_EQ(twoHours[1], (TrafficBucket { ten, 7'200, 6e6, 0, 5'400 }));
    const auto days = TrafficContent::volumeIntervals(hours, 86'400, berlin);
    ASSERT_EQ(days.size(), 1u);
    // The day starts at local midnight, nine hours before the first bucket, and measures 3'600 +
    // 3'600 + 1'800 = 9'000 s.
    EXPECT_EQ(days[0], (TrafficBucket { berlin.instant(2026, 2, 25), 86'400, 7e6, 0, 9'000 }));
    // The day of the spring change has 23 hours, and its bars span them.
    EXPECT_EQ(TrafficContent::volumeIntervals({ { berlin.instant(2026, 3, 29, 12), 3'600, 1, 0, 60 } }, 86'400, berlin)
                  .at(0)
                  .seconds,
        82'800);

    const auto kolkata = *Calendar::named("Asia/Kolkata");
    const Date halfPast = kolkata.instant(2026, 2, 25, 10, 30);
    // Minutes at 10:29, 10:30 and 10:59. The first is the last minute before the boundary, the
    // second starts on it, and the third is the last one still inside, so the halves hold 1 and 2
    // + 4 = 6.
    const std::vector<TrafficBucket> minutes { { halfPast - Seconds(60), 60, 1, 0, 60 }, { halfPast, 60, 2, 0, 60 },
        { halfPast + Seconds(29 * 60), 60, 4, 0, 60 } };
    const auto halves = TrafficContent::volumeIntervals(minutes, 1'800, kolkata);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0].start, kolkata.instant(2026, 2, 25, 10));
    EXPECT_EQ(halves[0].download, 1);
    EXPECT_EQ(halves[1].start, halfPast);
    EXPECT_EQ(halves[1].download, 6);
}

// Samples are points in time and need one near the pointer, within a limit; buckets cover a span
// and need the pointer inside it. Outside these, both readouts return nothing.
TEST(TrafficPageContent, ReadoutsNeedAReadingCloseEnough)
{
    const std::deque<TrafficSample> history { sample(0, 2'000, 1'000), sample(30, 4'000, 3'000) };
    BandwidthUISettings settings;
    EXPECT_EQ(TrafficContent::sampleReadout(history, kStart + Seconds(4), 10, true, settings, utcClock()),
        "Feb 25, 2026 at 06:13:20 \u00b7 \u2193 2.00 KB/s \u00b7 \u2191 1.00 KB/s");
    // Right after launch the retained sample's rates are not shown as a current reading.
    EXPECT_EQ(TrafficContent::sampleReadout(history, kStart + Seconds(4), 10, false, settings, utcClock()),
        "Feb 25, 2026 at 06:13:20 \u00b7 \u2193 \u2014 \u00b7 \u2191 \u2014");
    EXPECT_FALSE(TrafficContent::sampleReadout(history, kStart + Seconds(15), 10, true, settings, utcClock()));
    // The tie at 15 s keeps the earlier sample; it is 15 s away, beyond the limit.

    const Date hour = dateFromUnixSeconds(1'771'999'200); // 2026-02-25T06:00:00Z
    // Buckets at 05:00, 06:00 and 07:00. The middle one was measured for half its hour, which the
    // readout states so that its totals are not taken for a full hour's.
    const std::vector<TrafficBucket> buckets { { hour - Seconds(3'600), 3'600, 1, 1, 3'600 },
        { hour, 3'600, 1'500, 500, 1'800 }, { hour + Seconds(3'600), 3'600, 1, 1, 3'600 } };
    EXPECT_EQ(TrafficContent::bucketReadout(buckets, hour + Seconds(1'200), settings, utcClock()),
        "Feb 25, 2026 at 06:00 \u00b7 \u2193 1.50 KB \u00b7 \u2191 500 B \u00b7 1800 measured seconds");
    // 40 minutes in, the pointer is still over that bucket's bars, though the next one starts nearer.
    EXPECT_EQ(TrafficContent::bucketReadout(buckets, hour + Seconds(2'400), settings, utcClock()),
        TrafficContent::bucketReadout(buckets, hour + Seconds(1'200), settings, utcClock()));
    // 09:00:01 is past the end of the last bucket at 08:00, and the next check, at 04:59:59, is
    // one second before the first bucket begins.
    EXPECT_FALSE(TrafficContent::bucketReadout(buckets, hour + Seconds(3 * 3'600 + 1), settings, utcClock()));
    EXPECT_FALSE(TrafficContent::bucketReadout(buckets, hour - Seconds(3'601), settings, utcClock()));
}

InternetCheck check(double offset, double milliseconds, bool success = true)
{
    return { kStart + Seconds(offset), milliseconds, success };
}

// Reduces the metrics to their texts in display order, so the indexes below are positions: 0 is a
// middle value, 1 a high percentile, 2 the change between checks and 3 the failures out of all
// checks.
std::vector<std::string> values(const std::vector<InternetContent::Metric>& metrics)
{
    std::vector<std::string> result;
    for (const auto& metric : metrics)
        result.push_back(metric.value);
    return result;
}

// Every figure turns into a dash when it has too few checks behind it, and the pairs of cases
// below sit on either side of those limits.
TEST(InternetPageContent, StatisticsNeedEnoughSuccesses)
{
    const auto dash = std::string("\u2014");
    EXPECT_EQ(values(InternetContent::metrics({})), (std::vector<std::string> { dash, dash, dash, dash }));
    EXPECT_EQ(InternetContent::summary({}, utcClock()), "Selected range \u00b7 0 recorded checks. Last result: none");
    EXPECT_EQ(values(InternetContent::metrics({ check(0, 10), check(60, 20) }))[0], dash);
    // Three successes are enough for the middle value, two are not. The outlier of 40 leaves it at
    // 20, where a mean would give 23; with an even count the two middle values are averaged, 20
    // and 30 to 25.
    EXPECT_EQ(values(InternetContent::metrics({ check(0, 10), check(60, 20), check(120, 40) }))[0], "20 ms");
    EXPECT_EQ(
        values(InternetContent::metrics({ check(0, 10), check(60, 20), check(120, 30), check(180, 40) }))[0], "25 ms");
    std::vector<InternetCheck> twenty;
    // Each time equals its rank, 1 to 20 ms, so the 95th percentile is the 19th value and reads 19
    // ms. Removing one check leaves 19, too few for this figure.
    for (int i = 1; i <= 20; ++i)
        twenty.push_back(check(i * 60.0, i));
    EXPECT_EQ(values(InternetContent::metrics(twenty))[1], "19 ms");
    twenty.pop_back();
    EXPECT_EQ(values(InternetContent::metrics(twenty))[1], dash);

    // The changes between neighbouring checks are 10, 5 and 20 ms and the shown figure is their
    // middle value; their mean would round to 12. Sorting the checks by time taken first would
    // give other changes, so their recorded order matters.
    EXPECT_EQ(
        values(InternetContent::metrics({ check(0, 20), check(60, 30), check(120, 25), check(180, 45) }))[2], "10 ms");
    // With the third check failed, 20 and 30 are the one pair of neighbours that both succeeded,
    // and the figure gives way to a dash.
    EXPECT_EQ(
        values(InternetContent::metrics({ check(0, 20), check(60, 30), check(120, 25, false), check(180, 45) }))[2],
        dash);
    std::vector<InternetCheck> sixty;
    // Two failures, placed apart, count against all 60 checks and not against the 58 successes.
    for (int i = 0; i < 60; ++i)
        sixty.push_back(check(i * 60.0, 30, i != 7 && i != 40));
    EXPECT_EQ(values(InternetContent::metrics(sixty))[3], "2 / 60");
}

TEST(InternetPageContent, RangeChartInspectionAndExport)
{
    // One check lies just before the range, one exactly on its start and one exactly on its end,
    // to pin down both borders.
    const std::vector<InternetCheck> checks { check(-1, 5), check(0, 42.5), check(60, 250, false), check(120, 7) };
    const auto inRange = InternetContent::checksInRange(checks, kStart, kStart + Seconds(120));
    ASSERT_EQ(inRange.size(), 2u); // the start is in, the end is out
    const auto chart = InternetContent::chart(inRange, utcClock());
    EXPECT_EQ(chart.series[0].mark, ChartMark::point);
    // Successes are points in the first series. The failed check is a rule in the second, so its
    // 250 ms is not plotted as a response time.
    ASSERT_EQ(chart.series[1].points.size(), 1u);
    EXPECT_EQ(chart.series[1].mark, ChartMark::rule);
    EXPECT_FALSE(chart.series[1].dashPattern.empty());
    EXPECT_FALSE(chart.yDomain); // follows the data
    // With failures alone there are no points for the axis to follow, so the chart has to set its
    // own range of values.
    EXPECT_TRUE(InternetContent::chart({ check(60, 250, false) }, utcClock()).yDomain);
    EXPECT_FALSE(InternetContent::inspectionLine(inRange, std::nullopt, utcClock()));
    // One second away from a check gives no line, while the exact time of the failed check gives
    // its text: there is no search for the nearest check as in the traffic readout.
    EXPECT_FALSE(InternetContent::inspectionLine(inRange, kStart + Seconds(1), utcClock()));
    EXPECT_EQ(InternetContent::inspectionLine(inRange, kStart + Seconds(60), utcClock()),
        "Feb 25, 2026 at 06:14:20 \u00b7 Failed check");
    // The export keeps failed checks with their elapsed time. Milliseconds have one decimal, so
    // 250 is written 250.0, and times are in UTC.
    EXPECT_EQ(InternetContent::csvRows(inRange),
        (CsvFormat::Rows { { "time_utc", "target", "protocol", "elapsed_ms", "success" },
            { "2026-02-25T06:13:20Z", "www.apple.com", "HTTPS HEAD", "42.5", "true" },
            { "2026-02-25T06:14:20Z", "www.apple.com", "HTTPS HEAD", "250.0", "false" } }));
}

// An unset result reads as pending and not as failed, so a page opened before the first check does
// not report an outage.
TEST(NetworkPageContent, TextsAndTheRangeOfEventsAndResults)
{
    EXPECT_EQ(NetworkContent::connectivityText(std::nullopt), "HTTP check pending");
    EXPECT_EQ(NetworkContent::connectivityText(true), "HTTP check reachable");
    EXPECT_EQ(NetworkContent::connectivityText(false), "HTTP check failed");
    // The name beside the type: withheld, a Wi-Fi network's, and a wired interface's, which is its type.
    const std::vector<std::pair<NetworkIdentity::Connection, std::string>> names {
        { { "wlan0", "Wi-Fi", "Unavailable", "10.0.0.2", "N/A", "wifi" }, "Name unavailable" },
        { { "wlan0", "Wi-Fi", "Home", "10.0.0.2", "-60 dBm", "wifi" }, "Home" },
        { { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" }, "Ethernet" },
        { { "veth-c", "veth-c", "veth-c", "10.83.0.2", "N/A", "network" }, "veth-c" },
    };
    for (const auto& [connection, name] : names)
        EXPECT_EQ(NetworkIdentity::shownName(connection), name) << connection.name;

    // The events run from oldest to newest, with one before the range and one exactly on its end.
    // The list shown turns this order round and leaves out both.
    const std::vector<BandwidthEvent> events { { kStart - Seconds(1), "Wake", "early" }, { kStart, "Interfaces", "a" },
        { kStart + Seconds(5), "Connectivity", "b" }, { kStart + Seconds(10), "Sleep", "at end" } };
    const auto shown = NetworkContent::eventsInRange(events, kStart, kStart + Seconds(10));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].detail, "b"); // newest first
    EXPECT_EQ(shown[1].detail, "a");

    SpeedTestResult result;
    result.timestamp = kStart;
    result.downloadMbps = 0;
    result.uploadMbps = 35.64;
    result.latencyMs = 0;
    // A download of 0 is shown as a measured 0.0, while a latency of 0 stands for no measurement
    // and shows a dash. 35.64 is rounded to one decimal.
    EXPECT_EQ(NetworkContent::speedFigures(result), (std::array<std::string, 3> { "0.0", "35.6", "\u2014" }));
    auto atEnd = result;
    atEnd.timestamp = kStart + Seconds(60);
    EXPECT_EQ(NetworkContent::speedTestsInRange({ atEnd, result }, kStart, kStart + Seconds(60)).size(), 1u);
}

// The display name holds a space and an ampersand to test the escaping in the search address, and
// the pid of 0 stands for a process that is not known.
AppIdentity identity(AppIdentity::Confidence confidence)
{
    AppIdentity made;
    made.confidence = confidence;
    made.app.displayName = "Fire & fox";
    made.app.processName = "firefox-esr";
    made.app.pid = 0;
    made.app.downloadBps = 1'250;
    made.app.download24h = 1'234'567;
    return made;
}

TEST(AppDetailPageContent, HeaderFallbacksUnitsAndTheSearchAddress)
{
    EXPECT_EQ(AppDetailContent::header(AppIdentity::Confidence::resolvedApp).symbol, "app.badge");
    EXPECT_FALSE(AppDetailContent::header(AppIdentity::Confidence::resolvedApp).offersSearch);
    EXPECT_EQ(AppDetailContent::header(AppIdentity::Confidence::unknown).colorKey, "orange");
    EXPECT_TRUE(AppDetailContent::header(AppIdentity::Confidence::unknown).offersSearch);

    auto unknown = identity(AppIdentity::Confidence::unknown);
    auto lines = AppDetailContent::identityLines(unknown);
    // With no signing identifier set the line says so instead of staying empty; once one is set it
    // takes the place of that text.
    EXPECT_EQ(lines[1].second, "Not found");
    EXPECT_EQ(lines[3].second, "No app bundle matched");
    unknown.signingIdentifier = "org.example.signer";
    EXPECT_EQ(AppDetailContent::identityLines(unknown)[1].second, "org.example.signer");
    // Zero and negative numbers are not shown as pids; 1 is the lowest that is.
    EXPECT_EQ(AppDetailContent::pidText(0), "Not available");
    EXPECT_EQ(AppDetailContent::pidText(-4), "Not available");
    EXPECT_EQ(AppDetailContent::pidText(1), "1");

    BandwidthUISettings settings;
    settings.units = UnitPreference::bits;
    const auto metrics = AppDetailContent::metrics(unknown, settings);
    // 1'250 bytes per second times 8 is 10'000 bits, shown as 10.0 Kbps. The total under the same
    // setting stays in bytes.
    EXPECT_EQ(metrics[0].value, "10.0 Kbps"); // rates follow the units
    EXPECT_EQ(metrics[2].value, "1.23 MB"); // totals are always bytes

    const QUrl url = AppDetailContent::searchURL(unknown);
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), AppDetailContent::kSearchHost);
    EXPECT_EQ(url.path(), "/search");
    const QUrlQuery query(url);
    // An unescaped ampersand would end the value early and make a second item, so a count of one
    // shows that the whole text stayed in a single value. The next check decodes it and compares
    // it with the source text.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 1);
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded).toStdString(), unknown.searchText());
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("Fire%20%26%20fox")); // "&" cannot start a new item
}

} // namespace
