/*
 * Checks how archived gauge averages turn into the points, runs, readouts and chart of a history.
 * The tests of selection fill a GaugeArchive through bucketAt, describe the plot with specFor and
 * hand both to points, which picks buckets by time, scales their means and names the run of a
 * point. The tests of drawing pass hand-made GaugePlot lists straight to chart, so they don't
 * depend on that selection. A fixed kNow and the Berlin calendar are shared, which keeps the
 * results free of the host's clock and time zone.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/System/Analysis/GaugeHistoryContent.h"

namespace tallyvane {
namespace {

// 2024-12-11 08:00 UTC; in Berlin 09:00, so local midnight is 23:00 UTC the day before.
constexpr double kNow = 1733904000;
const Calendar kBerlin = *Calendar::named("Europe/Berlin");
// Copies from kBerlin while the program starts up. Objects of one source file are initialised in
// the order they are defined, so kBerlin has to stay above this line.
const AnalysisTexts::TimeStyle kBerlinClock { kBerlin, ClockText::HourCycle::twentyFourHour };

// Takes the averages a test wants to see and stores them the way an archive does, as sums and
// counts.
GaugeBucket bucketAt(double start, std::map<std::string, double> averages, std::int64_t seconds = 60)
{
    GaugeBucket bucket { .start = dateFromUnixSeconds(start), .seconds = seconds, .sums = {}, .counts = {} };
    for (const auto& [key, value] : averages) {
        // Two samples per key, so the sum differs from the mean: an average of 2 is stored as 4
        // over 2. Code that took the sum for the mean, or forgot to divide by the count, would
        // show 4 and fail.
        bucket.sums[key] = value * 2;
        bucket.counts[key] = 2;
    }
    return bucket;
}

// Sets just the series, unit and title. The window, scale and interactive flag keep the spec's own
// defaults, and a test that depends on one of them sets it afterwards.
GaugeHistorySpec specFor(std::vector<GaugeHistorySpec::Series> keys, std::string unit = "%")
{
    GaugeHistorySpec spec;
    spec.keys = std::move(keys);
    spec.unit = std::move(unit);
    spec.title = "History";
    return spec;
}

// Reduces points to their run names, so a whole split into runs can be compared with one list and
// a mismatch prints readable names.
std::vector<std::string> runsOf(const std::vector<GaugePlot>& points)
{
    std::vector<std::string> runs;
    for (const auto& point : points)
        runs.push_back(point.run);
    return runs;
}

// With the default number of days the window opens at local midnight, not 24 hours back.
TEST(GaugeHistoryContent, WindowOfToday)
{
    // kNow is 09:00 in Berlin, so nine hours back is 1733871600, the local midnight. The first
    // bucket starts a minute before it and must drop out; the second starts exactly on it and must
    // stay.
    const double midnight = kNow - 9 * 3600;
    GaugeArchive archive;
    archive.buckets = { bucketAt(midnight - 60, { { "cpu.total", 1 } }), bucketAt(midnight, { { "cpu.total", 2 } }) };
    auto spec = specFor({ { "cpu.total", "CPU" } });
    const auto points = GaugeHistoryContent::points(spec, archive, dateFromUnixSeconds(kNow), kBerlin);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].value, 2);
    // The id is the key followed by the bucket's start in seconds with one decimal, so it differs
    // between keys and between starts.
    EXPECT_EQ(points[0].id, "cpu.total1733871600.0");
    EXPECT_EQ(points[0].series, "CPU");

    // Seven days back from now, and an empty window for no days at all.
    spec.days = 7;
    // For more than one day the window is plain 86,400-second steps back from now and isn't
    // aligned to midnight.
    EXPECT_EQ(GaugeHistoryContent::window(spec, dateFromUnixSeconds(kNow), kBerlin).first,
        dateFromUnixSeconds(kNow - 7 * 86400));
    spec.days = 0;
    EXPECT_TRUE(GaugeHistoryContent::points(spec, archive, dateFromUnixSeconds(kNow), kBerlin).empty());
}

// The window is half open: a bucket starting at from belongs to it, one starting at to doesn't.
// Windows laid end to end therefore never share a bucket.
TEST(GaugeHistoryContent, StartIsInAndEndIsOut)
{
    GaugeArchive archive;
    archive.buckets = { bucketAt(kNow - 120, { { "wifi.rate", 1 } }), bucketAt(kNow - 60, { { "wifi.rate", 2 } }),
        bucketAt(kNow, { { "wifi.rate", 3 } }) };
    auto spec = specFor({ { "wifi.rate", "Link rate" } }, "Mbps");
    // An explicit from and to win over the window derived from days. Today's window would hold all
    // three buckets; this one rejects kNow - 120 as too early and kNow as the excluded end.
    spec.from = dateFromUnixSeconds(kNow - 60);
    spec.to = dateFromUnixSeconds(kNow);
    // A now later than to shows that the end comes from the spec and not from the current time.
    const auto points = GaugeHistoryContent::points(spec, archive, dateFromUnixSeconds(kNow + 999), kBerlin);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].value, 2);
}

// A run is a stretch drawn as one line. Its name is the key plus a counter from 0 that goes up
// when the distance between two starts is above the threshold; a distance equal to the threshold
// still connects.
TEST(GaugeHistoryContent, RunsBreakOnlyWhereTheGapExceedsTheThreshold)
{
    struct Case {
        const char* name;
        std::string key;
        std::vector<double> starts;
        std::int64_t seconds;
        std::vector<std::string> runs;
    };
    // The threshold depends on the bucket length and the key. Minute buckets connect up to 120 s
    // and hour buckets up to 5,400 s, as from 3600 to 9000. Storage keys also connect at 300 s
    // with minute buckets, where memory.swap starts a new run at every reading.
    const std::vector<Case> cases {
        { "minutes in a row", "cpu.total", { 0, 60, 120 }, 60, { "cpu.total0", "cpu.total0", "cpu.total0" } },
        { "exactly 120 s", "cpu.total", { 0, 120 }, 60, { "cpu.total0", "cpu.total0" } },
        { "121 s", "cpu.total", { 0, 121 }, 60, { "cpu.total0", "cpu.total1" } },
        { "hours up to 5,400 s", "cpu.total", { 0, 3600, 9000 }, 3600, { "cpu.total0", "cpu.total0", "cpu.total0" } },
        { "hours beyond 5,400 s", "cpu.total", { 0, 5401 }, 3600, { "cpu.total0", "cpu.total1" } },
        { "storage every 300 s", "storage.raw", { 0, 300, 600 }, 60,
            { "storage.raw0", "storage.raw0", "storage.raw0" } },
        { "other keys every 300 s", "memory.swap", { 0, 300, 600 }, 60,
            { "memory.swap0", "memory.swap1", "memory.swap2" } },
    };
    for (const auto& c : cases) {
        GaugeArchive archive;
        for (double start : c.starts)
            archive.buckets.push_back(bucketAt(kNow - 3600 + start, { { c.key, 1 } }, c.seconds));
        auto spec = specFor({ { c.key, "Value" } });
        spec.from = dateFromUnixSeconds(kNow - 7200);
        // The starts are laid out from an hour before kNow, so the one at 9000 falls 5,400 s after
        // it. The end is pushed a day ahead to keep that bucket in the window.
        spec.to = dateFromUnixSeconds(kNow + 86400);
        EXPECT_EQ(runsOf(GaugeHistoryContent::points(spec, archive, dateFromUnixSeconds(kNow), kBerlin)), c.runs)
            << c.name;
    }
}

// A bucket without the key is skipped without breaking the line; each key has its own runs.
TEST(GaugeHistoryContent, KeysArePlottedIndependently)
{
    // The signal is read at 300, 200 and 60 s before kNow, with gaps of 100 and 140 s; the noise
    // at 300, 240 and 60 s, with gaps of 60 and 180 s. Against the 120 s threshold both split
    // once, before their last reading.
    GaugeArchive archive;
    archive.buckets = {
        bucketAt(kNow - 300, { { "wifi.rssi", -60 }, { "wifi.noise", -90 } }),
        bucketAt(kNow - 240, { { "wifi.noise", -91 } }),
        bucketAt(kNow - 200, { { "wifi.rssi", -62 } }),
        bucketAt(kNow - 60, { { "wifi.rssi", -61 }, { "wifi.noise", -92 } }),
    };
    auto spec = specFor({ { "wifi.rssi", "Signal" }, { "wifi.noise", "Noise" } }, "dBm");
    spec.from = dateFromUnixSeconds(kNow - 3600);
    spec.to = dateFromUnixSeconds(kNow);
    const auto points = GaugeHistoryContent::points(spec, archive, dateFromUnixSeconds(kNow), kBerlin);
    EXPECT_EQ(runsOf(points),
        (std::vector<std::string> {
            "wifi.rssi0", "wifi.rssi0", "wifi.rssi1", "wifi.noise0", "wifi.noise0", "wifi.noise1" }));
    // 300 → 200 s stays one signal run over the bucket without it; 240 → 60 s splits the noise.
    const auto rows = GaugeHistoryContent::readout(points, dateFromUnixSeconds(kNow - 60));
    // The readout matches the exact time of a point. At kNow - 60 both keys have one, in the order
    // of the spec, while a second earlier there is nothing, not even the nearest reading.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].series, "Signal");
    EXPECT_EQ(GaugeHistoryContent::valueText(rows[0].value, "dBm"), "-61.0 dBm");
    EXPECT_EQ(rows[1].series, "Noise");
    EXPECT_TRUE(GaugeHistoryContent::readout(points, dateFromUnixSeconds(kNow - 61)).empty());
    // Six points, but the two keys share the times 300 and 60 s before kNow, which leaves four
    // distinct times to step through.
    EXPECT_EQ(GaugeHistoryContent::inspectionTimes(points).size(), 4u);

    // One line per key with a gap between runs, a symbol series each, and the rule when inspected.
    const ChartContent chart = GaugeHistoryContent::chart(spec, points, dateFromUnixSeconds(kNow - 100), kBerlinClock);
    ASSERT_EQ(chart.series.size(), 5u);
    EXPECT_EQ(chart.series[0].points.size(), 4u); // three readings and one gap
    // The NaN sits between the readings at 200 and 60 s before kNow, where the signal's run
    // changes. It is what interrupts the line inside a single series.
    EXPECT_TRUE(std::isnan(chart.series[0].points[2].y));
    EXPECT_EQ(chart.series[1].symbol, ChartSymbol::circle);
    EXPECT_EQ(chart.series[3].symbol, ChartSymbol::diamond);
    EXPECT_EQ(chart.series[4].mark, ChartMark::rule);
    // The rule stands at the inspected time as given, though no reading was taken at kNow - 100.
    EXPECT_EQ(chart.series[4].points[0].x, kNow - 100);
}

// Each point of the interactive chart is an element of its own for assistive tools, in list
// order: the series, then the value with its unit and the time; the plain chart's are not.
TEST(GaugeHistoryContent, InteractivePointsAreReadOneByOne)
{
    // The fields are id, time, value, series and run. Two points share a time and two share a
    // series, so a wrong order or a mix-up of points shows in the texts below.
    const std::vector<GaugePlot> points { { "a", dateFromUnixSeconds(kNow - 300), -60, "Signal", "wifi.rssi0" },
        { "b", dateFromUnixSeconds(kNow - 60), -61.3, "Signal", "wifi.rssi0" },
        { "c", dateFromUnixSeconds(kNow - 60), -92, "Noise", "wifi.noise0" } };
    auto spec = specFor({ { "wifi.rssi", "Signal" }, { "wifi.noise", "Noise" } }, "dBm");
    spec.interactive = true;
    const auto chart = GaugeHistoryContent::chart(spec, points, std::nullopt, kBerlinClock);
    ASSERT_EQ(chart.markElements.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> read { { "Signal",
                                                                      "-60.0 dBm \u00b7 Dec 11, 2024 at 08:55:00" },
        { "Signal", "-61.3 dBm \u00b7 Dec 11, 2024 at 08:59:00" },
        { "Noise", "-92.0 dBm \u00b7 Dec 11, 2024 at 08:59:00" } };
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(chart.markElements[i].label, read[i].first) << i;
        EXPECT_EQ(chart.markElements[i].value, read[i].second) << i;
        EXPECT_EQ(chart.markElements[i].at.x, unixSeconds(points[i].time)) << i;
        EXPECT_EQ(chart.markElements[i].at.y, points[i].value) << i;
    }
    spec.interactive = false;
    EXPECT_TRUE(GaugeHistoryContent::chart(spec, points, std::nullopt, kBerlinClock).markElements.empty());
}

// Zero would flatten a signal that stays around -60 dBm, or free space that moves by a few
// gigabytes, so those scales follow the data.
TEST(GaugeHistoryContent, ZeroIsInTheScaleExceptForDBmAndStorage)
{
    EXPECT_FALSE(GaugeHistoryContent::includesZero(specFor({ { "wifi.rssi", "Signal" } }, "dBm")));
    EXPECT_TRUE(GaugeHistoryContent::includesZero(specFor({ { "cpu.total", "CPU" } }, "%")));
    EXPECT_FALSE(GaugeHistoryContent::includesZero(
        specFor({ { "storage.important", "Available" }, { "storage.raw", "Free" } }, "GB")));

    const std::vector<GaugePlot> points { { "a", dateFromUnixSeconds(0), 40, "CPU", "cpu.total0" },
        { "b", dateFromUnixSeconds(60), 50, "CPU", "cpu.total0" } };
    const auto withZero
        = GaugeHistoryContent::chart(specFor({ { "cpu.total", "CPU" } }), points, std::nullopt, kBerlinClock);
    ASSERT_TRUE(withZero.yDomain);
    EXPECT_LE(withZero.yDomain->first, 0);
    auto storage = specFor({ { "storage.raw", "Free" } }, "GB");
    const std::vector<GaugePlot> free { { "a", dateFromUnixSeconds(0), 400, "Free", "storage.raw0" },
        { "b", dateFromUnixSeconds(60), 410, "Free", "storage.raw0" } };
    const auto withoutZero = GaugeHistoryContent::chart(storage, free, std::nullopt, kBerlinClock);
    ASSERT_TRUE(withoutZero.yDomain);
    // Readings of 400 and 410 must give an axis starting above 300, so the small change stays
    // visible.
    EXPECT_GT(withoutZero.yDomain->first, 300);
}

// A history of nothing but zeros (no swap used all day) is drawn on an axis rising from zero: no
// negative gigabytes below it.
TEST(GaugeHistoryContent, AnAllZeroHistoryIsDrawnFromZeroUp)
{
    auto spec = specFor({ { "memory.swap", "Swap used" } }, "GB");
    spec.scale = 1e9;
    const std::vector<GaugePlot> zeros { { "a", dateFromUnixSeconds(0), 0, "Swap used", "memory.swap0" },
        { "b", dateFromUnixSeconds(60), 0, "Swap used", "memory.swap0" } };
    // The range is read from a real ChartView because the equal values have no spread of their
    // own: the view must end up with a usable range that starts exactly at 0.
    ChartView chart;
    chart.resize(400, 200);
    chart.setContent(GaugeHistoryContent::chart(spec, zeros, std::nullopt, kBerlinClock));
    EXPECT_EQ(chart.yRange().first, 0);
    EXPECT_GT(chart.yRange().second, 0);
}

TEST(GaugeHistoryContent, ScaleAndLabel)
{
    GaugeArchive archive;
    archive.buckets = { bucketAt(kNow - 60, { { "memory.active", 8'590'000'000 } }) };
    auto spec = specFor({ { "memory.active", "Active" } }, "GB");
    spec.scale = 1e9;
    spec.title = "Negotiated rate history";
    spec.days = 2;
    const auto points = GaugeHistoryContent::points(spec, archive, dateFromUnixSeconds(kNow), kBerlin);
    ASSERT_EQ(points.size(), 1u);
    // The stored mean is divided by the spec's scale, 8,590,000,000 / 1e9 = 8.59. The division
    // isn't exact in binary, hence the comparison with a small tolerance.
    EXPECT_DOUBLE_EQ(points[0].value, 8.59);
    spec.unit = "Mbps";
    EXPECT_EQ(
        GaugeHistoryContent::chartLabel(spec), "Negotiated rate history in Mbps. Gaps mean no retained measurement.");
}

// The desktop turning light or dark while a history is inspected: the chart keeps the content it
// was built with and is painted again, so the inspection rule must come out as in a chart built in
// the new look (the Wi-Fi page's signal, read every minute).
TEST(GaugeHistoryContent, ALiveAppearanceSwitchDrawsTheInspectionRuleAsAFreshChart)
{
    using namespace ChartPixels;
    std::vector<GaugePlot> points;
    // Counts down so the points come out oldest first. The values cycle through -60, -61 and -62,
    // and the one-minute steps keep them in a single run.
    for (int minute = 10; minute >= 0; --minute)
        points.push_back({ "p" + std::to_string(minute), dateFromUnixSeconds(kNow - 60.0 * minute), -60.0 - minute % 3,
            "Signal", "wifi.rssi0" });
    auto spec = specFor({ { "wifi.rssi", "Signal" } }, "dBm");
    spec.interactive = true;
    // A function rather than a finished chart, so that the content can be built again under a
    // look. The inspected time, 330 s back, lies midway between two readings, so the rule stands
    // clear of the symbols.
    const auto build
        = [&] { return GaugeHistoryContent::chart(spec, points, dateFromUnixSeconds(kNow - 330), kBerlinClock); };
    for (const Look& look : kLooks)
        EXPECT_EQ(contentUnlikeFresh(build, QSize(480, 180), look, "gauge-history"), 0) << look.name();
}

} // namespace
} // namespace tallyvane
