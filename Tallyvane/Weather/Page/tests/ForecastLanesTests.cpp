/*
 * Builds small forecast charts from made-up hourly points and checks the numbers and texts worked
 * out from them: domains, lane positions, line runs, marks, ticks, wind arrows, colours and the
 * readout. The points go through one helper into a chart with a fixed clock and calendar, and the
 * expected values are written out by hand from that clock. The chart is a plain value, so tests
 * change its selection, units or observation after building it and ask again. The last test puts a
 * real Berlin week through the blend and checks the whole drawing, where exact values would be
 * impractical.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Weather/Page/ForecastLanesContent.h"
#include "Tallyvane/Weather/Page/WeatherForecastChart.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "Tallyvane/Weather/SolarMemo.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane {
namespace forecast_lanes_tests {

using namespace pagefixtures;
using Chart = WeatherForecastChart;

// A Saturday at 10:00 UTC, two hours before the first six-hourly mark and fourteen before
// midnight. The expected tick times and day names below are counted from it, so moving it breaks
// them.
const Date kTen = Calendar::utc().instant(2026, 1, 10, 10);

// The three temperatures are equal, so a test that wants a spread sets low or high itself. Wind,
// rain, UV and the rest stay unset, which lets a test add just the value it is about.
CombinedPoint point(Date time, double temperature)
{
    CombinedPoint p;
    p.time = time;
    p.temperature = p.low = p.high = temperature;
    p.contributors = 3;
    return p;
}

// The clock stands at the first hour of the points that hourly() makes. The last member starts
// empty; tests that need a selection set it on the returned chart.
Chart chartOf(std::vector<CombinedPoint> points, std::optional<AirportObservation> observation = std::nullopt)
{
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = kTen;
    return Chart { std::move(points), context, std::move(observation), std::nullopt };
}

// The first point is at kTen and the last at count - 1 hours later, so hourly(5) ends at 14:00,
// not 15:00.
std::vector<CombinedPoint> hourly(int count)
{
    std::vector<CombinedPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(point(kTen + Seconds(3600.0 * i), 10));
    return points;
}

TEST(ForecastLanes, EmptyChartHasDefaultDomainsAndNothingToPlot)
{
    const auto chart = chartOf({});
    // Without points the time domain still spans an hour from now, so it has a width to scale by.
    EXPECT_EQ(chart.timeDomain(), std::pair(kTen, kTen + Seconds(3600)));
    EXPECT_EQ(chart.temperatureDomain(), std::pair(-1.0, 31.0));
    EXPECT_EQ(chart.windScaleTop(), 22);
    EXPECT_EQ(chart.rainScaleTop(), 2);
    EXPECT_TRUE(chart.temperatureRuns().empty());
    EXPECT_FALSE(chart.selectedPoint());

    AirportObservation observation;
    observation.temperatureC = 14.1;
    // The temperature is widened to whole degrees with one more on each side: 14.1 gives 14 - 1 =
    // 13 and 15 + 1 = 16. The observation alone sets the domain here, and the default of -1 to 31
    // plays no part.
    EXPECT_EQ(chartOf({}, observation).temperatureDomain(), std::pair(13.0, 16.0));

    // The ticks of an empty chart (-1 to 31 °C): the temperature lane's ends and middle, in both
    // units, then the other lanes' labels, eight in all.
    auto ticks = ForecastLanesContent::yTicks(chart);
    // An assertion that stops the test, because the lines below index up to the eighth tick.
    ASSERT_EQ(ticks.size(), 8u);
    EXPECT_EQ(ticks[0], (std::pair<double, std::string>(68, "-1°")));
    EXPECT_EQ(ticks[1], (std::pair<double, std::string>(84, "15°")));
    EXPECT_EQ(ticks[2], (std::pair<double, std::string>(100, "31°")));
    EXPECT_EQ(ticks[3], (std::pair<double, std::string>(61, "Rain 100%")));
    EXPECT_EQ(ticks[7], (std::pair<double, std::string>(2, "UV")));
    // Works on a copy, so the Celsius chart stays as it was. The unit changes the labels alone:
    // -1, 15 and 31 °C are 30.2, 59 and 87.8 °F, shown as 30°, 59° and 88°.
    auto fahrenheit = chart;
    fahrenheit.context.temperatureUnit = TemperatureUnit::fahrenheit;
    ticks = ForecastLanesContent::yTicks(fahrenheit);
    EXPECT_EQ(ticks[0].second, "30°");
    EXPECT_EQ(ticks[1].second, "59°");
    EXPECT_EQ(ticks[2].second, "88°");
}

TEST(ForecastLanes, DomainsAndScales)
{
    auto points = hourly(2);
    points[0].low = 3.2;
    points[1].high = 11.6;
    // A single point would give a domain of no width, so the end is pushed to an hour after the
    // start.
    EXPECT_EQ(chartOf({ points[0] }).timeDomain(), std::pair(kTen, kTen + Seconds(3600)));
    // The domain follows low and high rather than the temperature of 10: 3.2 goes down to 3 - 1 =
    // 2, and 11.6 goes up to 12 + 1 = 13.
    EXPECT_EQ(chartOf(points).temperatureDomain(), std::pair(2.0, 13.0));
    AirportObservation observation;
    observation.temperatureC = 14.1;
    EXPECT_EQ(chartOf(points, observation).temperatureDomain(), std::pair(2.0, 16.0));

    points[0].windKph = points[1].windKph = 0;
    // Known calm winds give a top of 20, while a chart with no wind values gives 22, so zero and
    // missing are not the same here.
    EXPECT_EQ(chartOf(points).windScaleTop(), 20);
    points[1].gustKph = 40;
    // Gusts count towards the scale as well as the mean wind, with a tenth of headroom: 40 × 1.1 =
    // 44.
    EXPECT_DOUBLE_EQ(chartOf(points).windScaleTop(), 44);
    points[0].rainMm = 1.9;
    // The rain scale does not go below 2 mm, so 1.9 leaves it there. Above that the largest amount
    // is the top itself, with no headroom.
    EXPECT_EQ(chartOf(points).rainScaleTop(), 2);
    points[1].rainMm = 7.5;
    EXPECT_EQ(chartOf(points).rainScaleTop(), 7.5);
}

// The rain lane runs from 39 to 61. Values outside the domain land on the nearer edge, so a line
// cannot stray into a neighbouring lane. A domain of no width acts as a step: 5 and below sit at
// the bottom, 5.0001 already at the top. NaN goes to the bottom.
TEST(ForecastLanes, LanePositionPinsValuesToTheLane)
{
    struct Case {
        double value;
        Chart::Range domain;
        double position;
    };
    for (const Case& c : { Case { 140, { 0, 100 }, 61 }, Case { -5, { 0, 100 }, 39 }, Case { 50, { 0, 100 }, 50 },
             Case { 5, { 5, 5 }, 39 }, Case { 5.0001, { 5, 5 }, 61 }, Case { 4, { 5, 5 }, 39 },
             Case { NAN, { 0, 100 }, 39 } })
        EXPECT_NEAR(Chart::lanePosition(c.value, c.domain, Chart::rainLane), c.position, 1e-9) << c.value;
}

TEST(ForecastLanes, RunsBreakAtGapsAndMissingValues)
{
    // 10860 seconds is three hours and a minute, the longest gap that still joins two points; one
    // second more starts a new run.
    auto points = std::vector { point(kTen, 1), point(kTen + Seconds(10860), 2) };
    EXPECT_EQ(chartOf(points).temperatureRuns().size(), 1u);
    points[1].time += Seconds(1);
    const auto split = chartOf(points).temperatureRuns();
    ASSERT_EQ(split.size(), 2u);
    // Runs are numbered from 0 behind the name of their line. The Berlin test finds its series by
    // these ids.
    EXPECT_EQ(split[0].id, "temp0");
    EXPECT_EQ(split[1].id, "temp1");

    auto feels = hourly(3);
    // The middle hour has no apparent temperature, so the line breaks there although the hours
    // themselves are evenly spaced. The second run is then a single point, and it is kept.
    feels[0].apparentTemperature = 1;
    feels[2].apparentTemperature = 3;
    const auto runs = chartOf(feels).feelsRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].id, "feels0");
    EXPECT_EQ(runs[1].id, "feels1");
    EXPECT_EQ(runs[1].points, (std::vector<std::pair<Date, double>> { { feels[2].time, 3.0 } }));
}

TEST(ForecastLanes, SelectionResolvesToTheNearestPointTheEarlierOnATie)
{
    auto chart = chartOf(hourly(3));
    // 10:30 lies exactly between two points and goes to the earlier; a second later the 11:00
    // point is nearer. A selection far past the end resolves to the last point.
    chart.selection = kTen + Seconds(1800);
    EXPECT_EQ(chart.selectedPoint()->time, kTen);
    chart.selection = kTen + Seconds(1801);
    EXPECT_EQ(chart.selectedPoint()->time, kTen + Seconds(3600));
    chart.selection = kTen + Seconds(99999);
    EXPECT_EQ(chart.selectedPoint()->time, kTen + Seconds(7200));
}

TEST(ForecastLanes, ObservationDotIsPinnedToThePlotOrLeftOut)
{
    AirportObservation observation;
    observation.temperatureC = 10;
    // Two hours before the first point, so the dot is drawn at the plot's left edge instead of
    // outside it.
    observation.observedAt = kTen - Seconds(7200);
    auto chart = chartOf(hourly(5), observation);
    EXPECT_EQ(ForecastLanesContent::observationDot(chart)->first, kTen);
    // The points end at 14:00 and this report is from 15:00. A report past the end gets no dot,
    // unlike one before the start.
    chart.observation->observedAt = kTen + Seconds(5 * 3600);
    EXPECT_FALSE(ForecastLanesContent::observationDot(chart));
    // The legend keeps "Observed" and the scale keeps the temperature all the same.
    const auto legend = ForecastLanesContent::legend(chart);
    EXPECT_TRUE(std::any_of(legend.begin(), legend.end(), [](auto& item) { return item.text == "Observed"; }));
    EXPECT_EQ(ForecastLanesContent::legend(chartOf(hourly(5))).size(), legend.size() - 1);
    // The observation's dot is 7 points across, the gust's 5; the others are line swatches.
    for (const auto& item : legend)
        EXPECT_EQ(item.dot, item.text == "Observed" ? 7 : item.text == "Gust" ? 5 : 0) << item.text;
}

TEST(ForecastLanes, GustEndAndFewerSourcesMarks)
{
    auto points = hourly(10);
    // The points run to index 9. A last gust this near the end gives no mark, but one four hours
    // before the end does, and the mark carries the time of that last gust.
    points[7].gustKph = 30; // two hours before the end
    EXPECT_FALSE(ForecastLanesContent::gustEnd(chartOf(points)));
    // Has to be cleared first, since a gust left at index 7 would still be the last one and hide
    // the effect of the one at index 5.
    points[7].gustKph.reset();
    points[5].gustKph = 30; // four hours before
    EXPECT_EQ(ForecastLanesContent::gustEnd(chartOf(points)), points[5].time);

    // With two sources at the first hour, the two at index 4 are no drop and get no mark, even
    // though the hours between have three. Once the first hour has three, index 4 is where the
    // count falls.
    points[0].contributors = 2;
    points[4].contributors = 2;
    EXPECT_FALSE(ForecastLanesContent::fewerSources(chartOf(points)));
    points[0].contributors = 3;
    EXPECT_EQ(ForecastLanesContent::fewerSources(chartOf(points)), points[4].time);
}

TEST(ForecastLanes, DensityFollowsThePointCount)
{
    // One point more than the 120 at which the drawing changes density. Every point gets a
    // direction, so a missing one cannot be what thins out the arrows.
    auto points = hourly(121);
    for (auto& p : points)
        p.windDirection = 90;
    // Half widths are in seconds: 1440 makes a bar 0.8 of an hour wide, 1620 makes it 0.9.
    EXPECT_EQ(ForecastLanesContent::rainBarHalfWidth(120), 1440);
    EXPECT_EQ(ForecastLanesContent::rainBarHalfWidth(121), 1620);
    const auto dense = ForecastLanesContent::arrowIndices(chartOf(points));
    // The list holds indices into the points and starts at the first, so its second entry is the
    // stride: 12 for the dense chart, 3 at 120 points, where 120 / 3 gives 40 arrows.
    EXPECT_EQ(dense[1], 12u);
    points.pop_back();
    const auto sparse = ForecastLanesContent::arrowIndices(chartOf(points));
    EXPECT_EQ(sparse[1], 3u);
    EXPECT_EQ(sparse.size(), 40u);
}

// Time marks every six local hours, labelled with the time and at midnight with the day; beyond
// 120 points only midnights. A zone half an hour off UTC keeps them on its own whole hours.
TEST(ForecastLanes, TimeAxisMarksFollowTheHourStride)
{
    // The points end on Jan 15 at 09:00: two marks on the 10th, four on each of the next four days
    // and two on the 15th make 20.
    const auto ticks = ForecastLanesContent::xTicks(chartOf(hourly(120)));
    ASSERT_EQ(ticks.size(), 20u); // Jan 10 12:00 ... Jan 15 06:00
    EXPECT_EQ(ticks[0], std::pair(unixSeconds(kTen + Seconds(7200)), std::string("12:00")));
    EXPECT_EQ(ticks[1].second, "18:00");
    EXPECT_EQ(ticks[2].second, "Sun 11");
    EXPECT_EQ(ticks[3].second, "06:00");

    // The extra hour switches to midnights alone, Jan 11 to Jan 15. The first is 14 hours after
    // kTen.
    const auto daily = ForecastLanesContent::xTicks(chartOf(hourly(121)));
    ASSERT_EQ(daily.size(), 5u);
    EXPECT_EQ(daily[0], std::pair(unixSeconds(kTen + Seconds(14 * 3600)), std::string("Sun 11")));
    EXPECT_EQ(daily[4].second, "Thu 15");

    auto adelaide = chartOf(hourly(24));
    // 10:00 UTC is 20:30 in Adelaide, so local midnight comes 3.5 hours later, between two hourly
    // points. Marks therefore follow the local clock and not the point times.
    adelaide.context.calendar = *Calendar::named("Australia/Adelaide"); // UTC+10:30 in January
    const auto half = ForecastLanesContent::xTicks(adelaide);
    ASSERT_EQ(half.size(), 4u);
    EXPECT_EQ(half[0], std::pair(unixSeconds(kTen + Seconds(3.5 * 3600)), std::string("Sun 11")));
    EXPECT_EQ(half[1].second, "06:00");

    SolarMemo memo;
    const auto content = ForecastLanesContent::content(chartOf(hourly(120)), memo);
    EXPECT_EQ(content.xTicks, ticks);
    EXPECT_TRUE(content.xTickLines);
}

// Each sampled hour gets an upward arrow turned clockwise to where the wind blows: from the east
// it points west. A direction that is not a number draws no arrow.
TEST(ForecastLanes, WindArrowsTurnTowardsWhereTheWindBlows)
{
    // Twelve points are sampled every third hour, at 0, 3, 6 and 9. The first three get a real
    // direction and the fourth NaN, which should leave three arrows.
    auto points = hourly(12);
    const std::vector<std::pair<double, double>> cases { { 0, 180 }, { 90, 270 }, { 200, 20 } };
    for (std::size_t i = 0; i < cases.size(); ++i)
        points[3 * i].windDirection = cases[i].first;
    points[9].windDirection = std::nan("");
    SolarMemo memo;
    const auto content = ForecastLanesContent::content(chartOf(points), memo);
    std::vector<std::pair<double, double>> arrows;
    // The notes are picked by their text, the upward arrow, so that other notes in the list would
    // not be counted.
    for (const auto& note : content.notes)
        if (note.text == "\u2191")
            arrows.emplace_back(note.x, note.rotation);
    ASSERT_EQ(arrows.size(), 3u);
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        EXPECT_EQ(arrows[i].first, unixSeconds(points[3 * i].time)) << i;
        EXPECT_DOUBLE_EQ(arrows[i].second, cases[i].second) << i;
    }
}

TEST(ForecastLanes, UVColourBands)
{
    // Below 0.5 the bar is faint and takes its colour from a key, so the fixed colour is left
    // invalid.
    const auto faint = ForecastLanesContent::uvBand(0.4);
    EXPECT_EQ(faint.colorKey, "secondary");
    EXPECT_FALSE(faint.fixedColor.isValid());
    EXPECT_DOUBLE_EQ(faint.opacity, 0.15);
    // The bands compare the unrounded index: 10.99 is still red and 11 is violet. NaN ends up in
    // the last band with 11.
    const std::vector<std::pair<double, QColor>> bands { { 0.5, QColor::fromRgbF(0.49f, 0.77f, 0.49f) },
        { 3, QColor::fromRgbF(0.91f, 0.76f, 0.23f) }, { 10.99, QColor::fromRgbF(0.85f, 0.29f, 0.29f) },
        { 11, QColor::fromRgbF(0.56f, 0.23f, 0.85f) }, { NAN, QColor::fromRgbF(0.56f, 0.23f, 0.85f) } };
    for (const auto& [uv, colour] : bands)
        EXPECT_EQ(ForecastLanesContent::uvBand(uv).fixedColor, colour) << uv;
}

TEST(ForecastLanes, ReadoutPairs)
{
    auto bare = point(kTen, 12);
    bare.low = 11;
    bare.high = 13.4;
    // All seven pairs are present even when the point has only a temperature; the missing values
    // show a dash. The high of 13.4 is rounded to 13°.
    auto pairs = ForecastLanesContent::readoutPairs(chartOf({ bare }), bare);
    ASSERT_EQ(pairs.size(), 7u);
    EXPECT_EQ(pairs[0].second, "12° (11°\u201313°)");
    for (int i : { 1, 2, 3, 4, 5 })
        EXPECT_EQ(pairs[std::size_t(i)].second, "\u2014") << pairs[std::size_t(i)].first;
    EXPECT_EQ(pairs[6], (std::pair<std::string, std::string>("Sources", "3")));

    bare.rainMm = 1.24;
    bare.windKph = 12;
    bare.gustKph = 30;
    auto chart = chartOf({ bare });
    chart.context.windUnit = WindSpeedUnit::milesPerHour;
    pairs = ForecastLanesContent::readoutPairs(chart, bare);
    // Chance and amount are independent: the unknown chance keeps its dash beside the known 1.24
    // mm.
    EXPECT_EQ(pairs[2].second, "\u2014 \u00b7 1.2 mm");
    EXPECT_EQ(pairs[3].second, "7 mph \u00b7 gust 19 mph");
    // Replaces the windy point with one that has no wind, so the scale top is back at 22 km/h,
    // which is 13.7 mph and reads 14.
    chart.points = { point(kTen, 1) };
    const auto ticks = ForecastLanesContent::yTicks(chart);
    EXPECT_TRUE(std::ranges::any_of(ticks, [](const auto& tick) { return tick.second == "Wind 14 mph"; }));
    // With nothing selected the line is a single space, not an empty string.
    EXPECT_EQ(ForecastLanesContent::readoutLine(chart), " ");
    chart.selection = kTen;
    // rfind with position 0 can match only at the start, so this checks the beginning of the line
    // and leaves the rest open.
    EXPECT_EQ(ForecastLanesContent::readoutLine(chart).rfind("Today 10:00", 0), 0u);
}

// The whole drawing of a real blended week: every lane has marks in the lanes it belongs to.
TEST(ForecastLanes, ContentOfBerlinStaysInItsLanes)
{
    const auto forecasts = std::vector { berlinBrightSky() };
    // Ten minutes after the time at which the fixture says the forecast was fetched.
    const Date now = Date {} + Seconds(1758153600 + 600);
    SolarMemo memo;
    Chart chart { WeatherBlend::combine(forecasts, now, 240), context(kBerlin, "Europe/Berlin", now), std::nullopt,
        std::nullopt };
    ASSERT_GT(chart.points.size(), 100u);
    const auto content = ForecastLanesContent::content(chart, memo);
    // Gives the end iterator when no series has the name, so the lane lookups are asserted against
    // it before their points are read.
    const auto find = [&](const std::string& name) {
        return std::find_if(content.series.begin(), content.series.end(), [&](auto& s) { return s.name == name; });
    };
    ASSERT_NE(find("temp0"), content.series.end());
    for (const auto& p : find("temp0")->points) {
        EXPECT_GE(p.y, Chart::tempLane.first);
        EXPECT_LE(p.y, Chart::tempLane.second);
    }
    ASSERT_NE(find("chance0"), content.series.end());
    for (const auto& p : find("chance0")->points) {
        EXPECT_GE(p.y, Chart::rainLane.first);
        EXPECT_LE(p.y, Chart::rainLane.second);
    }
    ASSERT_NE(find("wind0"), content.series.end());
    for (const auto& p : find("wind0")->points) {
        EXPECT_GE(p.y, Chart::windLane.first);
        EXPECT_LE(p.y, Chart::windLane.second);
    }
    // The blend runs from 18 Sep 14:00 to 25 Sep 13:00 UTC: seven Berlin nights, each inside it.
    const auto& nights = find("Night")->points;
    // Each night is one wide mark from x to x1 in Unix seconds. Lengths between 10 and 13 hours
    // fit Berlin in late September, and a midpoint without daylight shows that the marks cover the
    // nights and not the days between them.
    EXPECT_EQ(nights.size(), 7u);
    for (const auto& night : nights) {
        EXPECT_GT(night.x1 - night.x, 10 * 3600.0);
        EXPECT_LT(night.x1 - night.x, 13 * 3600.0);
        EXPECT_FALSE(chart.context.isDaylight(dateFromUnixSeconds((night.x + night.x1) / 2)));
    }
    ASSERT_TRUE(content.readout);
    // Asked 100 seconds after the sixth point, the readout answers with the point's own time, so
    // it snaps to the data instead of following the pointer.
    const auto readout = content.readout(unixSeconds(chart.points[5].time) + 100);
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->x, unixSeconds(chart.points[5].time));
    EXPECT_EQ(readout->title, chart.context.dayTimeLabel(chart.points[5].time));
    EXPECT_EQ(content.yTicks->size(), 8u);
}

} // namespace forecast_lanes_tests
} // namespace tallyvane
