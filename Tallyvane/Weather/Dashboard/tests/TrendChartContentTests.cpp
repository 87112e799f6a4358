/*
 * Checks the functions that turn hourly weather samples into the trend chart: choosing the hours,
 * converting them to points in segments, scaling and labelling the axes, finding the inspected
 * hour and wording its readout. The tests follow that path with small hand-made samples, and the
 * later ones check the assembled chart, its series and its time marks. Times are built in UTC on
 * one fixed day and the locale and clock style are passed in, so the machine's own settings do not
 * affect the expected texts.
 */
#include <gtest/gtest.h>

#include <random>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Weather/Dashboard/TrendChartContent.h"

namespace tallyvane {
namespace trend_chart_tests {

namespace Trend = TrendChartContent;

const Calendar kUtc = Calendar::utc();
constexpr auto kClock = ClockText::HourCycle::twelveHour;

// The day is fixed, so hours of the following day are written as an added 86,400 seconds or a
// Seconds offset.
Date hourOf(int hour, int minute = 0)
{
    return Calendar::utc().instant(2026, 3, 1, hour, minute);
}

// The chance is a fraction, with 0.4 meaning 40 percent. Left out, it is a missing reading, which
// is not the same as a chance of 0.
WeatherSample sampleAt(Date date, double celsius, std::optional<double> chance = std::nullopt)
{
    WeatherSample sample;
    sample.date = date;
    sample.temperatureC = celsius;
    sample.precipitationProbability = chance;
    return sample;
}

TEST(TrendChartContent, TakesTheTwelveEarliestHoursWhateverTheirOrder)
{
    std::vector<WeatherSample> samples;
    for (int hour = 0; hour < 15; ++hour)
        samples.push_back(sampleAt(hourOf(hour), hour));
    // The fixed seed keeps the shuffled order the same from run to run, so a failure can be
    // repeated. Taking the first twelve entries without sorting would not give hours 0 to 11.
    std::shuffle(samples.begin(), samples.end(), std::mt19937(7));
    const auto trend = Trend::trendSamples(samples);
    ASSERT_EQ(trend.size(), 12u);
    EXPECT_EQ(trend.front().date, hourOf(0));
    EXPECT_EQ(trend.back().date, hourOf(11));
}

TEST(TrendChartContent, SegmentsBreakAtMissingChancesAndLongSteps)
{
    const std::vector rain { sampleAt(hourOf(10), 5, 0.4), sampleAt(hourOf(11), 5), sampleAt(hourOf(12), 5),
        sampleAt(hourOf(13), 5, 0.6), sampleAt(hourOf(14), 5, 1.2), sampleAt(hourOf(15), 5, -0.1) };
    // Samples without a chance give no point, but they end the segment. The numbers only tell runs
    // apart and may skip: after two missing hours the next run is 2, not 1. Chances outside 0 to 1
    // are held to the scale, so 1.2 reads 100 and -0.1 reads 0, without a break.
    EXPECT_EQ(Trend::points(rain, Trend::Metric::rain, TemperatureUnit::celsius),
        (std::vector<Trend::Point> {
            { hourOf(10), 40, 0 }, { hourOf(13), 60, 2 }, { hourOf(14), 100, 2 }, { hourOf(15), 0, 2 } }));
    // The steps are 90 and 91 minutes long. The first still joins its points, the second starts
    // segment 1, so the limit of 90 minutes is itself included.
    const std::vector steps { sampleAt(hourOf(10), 20), sampleAt(hourOf(11, 30), 21), sampleAt(hourOf(13, 1), 22) };
    EXPECT_EQ(Trend::points(steps, Trend::Metric::temperature, TemperatureUnit::fahrenheit),
        (std::vector<Trend::Point> { { hourOf(10), 68, 0 }, { hourOf(11, 30), 21 * 9.0 / 5 + 32, 0 },
            { hourOf(13, 1), 22 * 9.0 / 5 + 32, 1 } }));
}

TEST(TrendChartContent, ScaleAndItsThreeMarks)
{
    const auto temperature = [](std::vector<double> values) {
        std::vector<Trend::Point> points;
        for (double v : values)
            points.push_back({ hourOf(0), v, 0 });
        return Trend::yDomain(Trend::Metric::temperature, points);
    };
    // The range opens outward to round bounds, 14.3 down to 12 and 21.8 up to 24. A single value
    // still gets a range with some height, 6 to 9 around 7.5. Rain keeps 0 to 100 even without
    // points.
    EXPECT_EQ(temperature({ 14.3, 21.8 }), std::pair(12.0, 24.0));
    EXPECT_EQ(temperature({ 7.5 }), std::pair(6.0, 9.0));
    EXPECT_EQ(Trend::yDomain(Trend::Metric::rain, {}), std::pair(0.0, 100.0));
    // The bounds and the unrounded midpoint, labelled rounded half away from zero.
    EXPECT_EQ(Trend::axisMarks({ 12, 24 }, "\u00b0C"),
        (std::vector<std::pair<double, std::string>> {
            { 12, "12\u00b0C" }, { 18, "18\u00b0C" }, { 24, "24\u00b0C" } }));
    EXPECT_EQ(Trend::axisMarks({ 0, 14 }, "\u00b0C"),
        (std::vector<std::pair<double, std::string>> { { 0, "0\u00b0C" }, { 7, "7\u00b0C" }, { 14, "14\u00b0C" } }));
    // The midpoint of -3 and 2 is -0.5. The mark stays at that exact height and only its label is
    // rounded, to -1.
    EXPECT_EQ(Trend::axisMarks({ -3, 2 }, "\u00b0C")[1], (std::pair<double, std::string>(-0.5, "-1\u00b0C")));
    EXPECT_EQ(Trend::axisMarks({ 0, 100 }, "%").size(), 3u);
    EXPECT_EQ(Trend::axisMarks({ 0, 100 }, "%")[1].second, "50%");
    // A bound that is not a number gives no marks at all rather than labels made from it.
    EXPECT_TRUE(Trend::axisMarks({ NAN, 3 }, "%").empty());
}

TEST(TrendChartContent, InspectionClampsAndPrefersTheEarlierHour)
{
    EXPECT_FALSE(Trend::inspectedIndex(0, 3));
    // The position is rounded to an index and held within the samples: with five of them, 9 gives
    // the last index 4, -2 gives 0 and 1.5 rounds up to 2. With no samples there is no index to
    // return.
    EXPECT_EQ(Trend::inspectedIndex(5, 9), 4u);
    EXPECT_EQ(Trend::inspectedIndex(5, 1.5), 2u);
    EXPECT_EQ(Trend::inspectedIndex(5, -2), 0u);
    const std::vector trend { sampleAt(hourOf(10), 1), sampleAt(hourOf(11), 2), sampleAt(hourOf(12), 3) };
    // 10:30 is equally far from 10:00 and 11:00, and the earlier hour wins; one minute later the
    // choice moves on. A time past the last sample gives the last index.
    EXPECT_EQ(Trend::nearestIndex(trend, hourOf(10, 30)), 0u);
    EXPECT_EQ(Trend::nearestIndex(trend, hourOf(10, 31)), 1u);
    EXPECT_EQ(Trend::nearestIndex(trend, hourOf(20)), 2u);
}

TEST(TrendChartContent, ReadoutEmptyTextAndChartMarks)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto utc = QTimeZone::utc();
    // The time is cut to the start of its hour, 15:20 to 3:00, while the temperature is rounded,
    // 20.5 to 21.
    EXPECT_EQ(Trend::readout(
                  sampleAt(hourOf(15, 20), 20.5), Trend::Metric::temperature, TemperatureUnit::celsius, english, utc),
        "3:00 PM \u00b7 21\u00b0C forecast");
    // The sample has a temperature but no chance, so the rain readout must say so instead of
    // showing 0%.
    EXPECT_EQ(Trend::readout(sampleAt(hourOf(15), 20), Trend::Metric::rain, TemperatureUnit::celsius, english, utc),
        "3:00 PM \u00b7 No reading");
    // A frost just under zero reads 0, never "-0"; halves round away from zero as everywhere else.
    EXPECT_EQ(
        Trend::readout(sampleAt(hourOf(15), -0.3), Trend::Metric::temperature, TemperatureUnit::celsius, english, utc),
        "3:00 PM \u00b7 0\u00b0C forecast");
    EXPECT_EQ(
        Trend::readout(sampleAt(hourOf(15), -2.5), Trend::Metric::temperature, TemperatureUnit::celsius, english, utc),
        "3:00 PM \u00b7 -3\u00b0C forecast");
    EXPECT_EQ(Trend::emptyText(Trend::Metric::rain), "No hourly rain probability forecast available");
    EXPECT_EQ(Trend::accessibleName(Trend::Metric::rain, TemperatureUnit::celsius),
        "Hourly rain forecast in %. Gaps indicate missing readings.");

    // One sample: a single dot, no line to draw, the rule at its hour.
    const std::vector one { sampleAt(hourOf(9), 4) };
    // The first point is also the inspected one, so the two dots fall together and series 1 holds
    // one point, not two.
    const auto single = Trend::chart(one, Trend::Metric::temperature, TemperatureUnit::celsius, 0, kUtc, kClock);
    ASSERT_EQ(single.series.size(), 3u);
    EXPECT_EQ(single.series[1].points.size(), 1u);
    EXPECT_EQ(single.series[2].mark, ChartMark::rule);
    EXPECT_EQ(single.series[2].dashPattern, (std::vector<double> { 2, 3 }));
    // The first point and the inspected one get a dot; an inspected hour without a chance gets the rule only.
    const std::vector rain { sampleAt(hourOf(9), 4, 0.1), sampleAt(hourOf(10), 4, 0.2), sampleAt(hourOf(11), 4) };
    // Inspecting index 1 gives dots at 9:00 and 10:00. Index 2 has no chance, which leaves the dot
    // of the first point alone.
    const auto chart = Trend::chart(rain, Trend::Metric::rain, TemperatureUnit::celsius, 1, kUtc, kClock);
    EXPECT_EQ(chart.series[1].points.size(), 2u);
    EXPECT_EQ(
        Trend::chart(rain, Trend::Metric::rain, TemperatureUnit::celsius, 2, kUtc, kClock).series[1].points.size(), 1u);
}

TEST(TrendChartContent, TheTimeAxisNamesWholeHoursWithoutGridLinesAndTheValueMarksDrawTheirs)
{
    using ClockText::HourCycle;
    std::vector<WeatherSample> trend;
    for (int hour = 10; hour < 22; ++hour)
        trend.push_back(sampleAt(hourOf(hour), hour));
    // The samples run from 10:00 to 21:00. Marks fall on clock hours divisible by three, not every
    // third sample, so the first is 12 PM and not 10 AM.
    const auto chart = Trend::chart(
        trend, Trend::Metric::temperature, TemperatureUnit::celsius, 0, Calendar::utc(), HourCycle::twelveHour);
    ASSERT_TRUE(chart.xTicks);
    EXPECT_EQ(*chart.xTicks,
        (std::vector<std::pair<double, std::string>> { { unixSeconds(hourOf(12)), "12 PM" },
            { unixSeconds(hourOf(15)), "3 PM" }, { unixSeconds(hourOf(18)), "6 PM" },
            { unixSeconds(hourOf(21)), "9 PM" } }));
    EXPECT_FALSE(chart.xTickLines);
    EXPECT_TRUE(chart.yTickLines);

    const auto utc = Calendar::utc();
    // A 24-hour clock names the hour alone; marks stay on whole hours past midnight.
    EXPECT_EQ(Trend::hourMarks(hourOf(22), hourOf(22) + Seconds(11 * 3600), utc, HourCycle::twentyFourHour),
        (std::vector<std::pair<double, std::string>> { { unixSeconds(hourOf(0)) + 86'400, "00" },
            { unixSeconds(hourOf(3)) + 86'400, "03" }, { unixSeconds(hourOf(6)) + 86'400, "06" },
            { unixSeconds(hourOf(9)) + 86'400, "09" } }));
    // Two hours apart: each hour is named; within one hour that is not whole, none.
    EXPECT_EQ(Trend::hourMarks(hourOf(23), hourOf(23) + Seconds(3600), utc, HourCycle::twelveHour).size(), 2u);
    EXPECT_TRUE(Trend::hourMarks(hourOf(10, 10), hourOf(10, 50), utc, HourCycle::twelveHour).empty());
    // Samples on the half hour in a zone half an hour off UTC: the marks fall on its whole hours.
    const auto kolkata = Calendar::named("Asia/Kolkata");
    ASSERT_TRUE(kolkata);
    // Midnight UTC is 5:30 in Kolkata. The next local hour divisible by three is 6:00, which is
    // 0:30 UTC; marks worked out on UTC hours would miss it.
    const auto halfHour = Trend::hourMarks(hourOf(0), hourOf(11), *kolkata, HourCycle::twelveHour);
    ASSERT_FALSE(halfHour.empty());
    EXPECT_EQ(halfHour.front(), std::pair(unixSeconds(hourOf(0, 30)), std::string("6 AM")));
}

} // namespace trend_chart_tests
} // namespace tallyvane
