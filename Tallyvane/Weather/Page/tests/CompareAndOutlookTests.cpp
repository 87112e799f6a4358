/*
 * Checks the texts and numbers the comparison chart, the 10-day outlook and the hourly table
 * produce from forecast points, without creating a widget. Small helpers build points at hour
 * offsets from one fixed instant and wrap them into a forecast of a single source. The comparison
 * tests then turn forecasts into plot items first, and derive the plotted sources and the summary
 * from those items. The outlook tests group combined points into calendar days, and take the
 * temperature scale, the bars and the row texts from the days. Each test builds its own data, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Weather/Page/WeatherCompareChart.h"
#include "Tallyvane/Weather/Page/WeatherDailyOutlook.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane {
namespace compare_and_outlook_tests {

using namespace pagefixtures;
namespace Compare = WeatherCompareChart;
namespace Outlook = WeatherDailyOutlook;

// Expected texts depend on this instant being a Saturday at 10:00 UTC: an offset of 3 hours reads
// "Today 13:00", and Unix time 1768039200 appears in an item id below.
const Date kNow = Calendar::utc().instant(2026, 1, 10, 10);

// Sets the calendar, hour cycle and present explicitly so that the expected labels do not depend
// on the machine's zone, locale or clock. The temperature unit keeps its default, which the
// Celsius expectations rely on.
WeatherContext utcContext()
{
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = kNow;
    return context;
}

// Offsets are in hours from kNow and may be negative, which puts the point in the past. Fields
// other than time and temperature stay unset until a test fills them.
ForecastPoint at(double hours, double temperature)
{
    ForecastPoint p;
    p.time = kNow + Seconds(hours * 3600);
    p.temperature = temperature;
    return p;
}

// The fetch time is kNow, while the issue time and station distance are left alone; the caption
// test sets those itself to bring in the extra parts of the text.
SourceForecast source(WeatherSource s, std::vector<ForecastPoint> points)
{
    SourceForecast f;
    f.source = s;
    f.fetchedAt = kNow;
    f.points = std::move(points);
    return f;
}

TEST(CompareChart, VariablesReadConvertAndRoundTrip)
{
    auto context = utcContext();
    context.temperatureUnit = TemperatureUnit::fahrenheit;
    auto p = at(0, 21.5);
    p.humidity = 0.634;
    // 21.5 °C × 1.8 + 32 = 70.7 °F. The unit setting touches temperatures only: humidity is stored
    // as a fraction and read as a percentage, 0.634 giving 63.4.
    EXPECT_NEAR(*Compare::value(Compare::Variable::temperature, p, context), 70.7, 1e-9);
    EXPECT_NEAR(*Compare::value(Compare::Variable::humidity, p, context), 63.4, 1e-9);
    // A field the point lacks gives an empty result rather than zero, so a missing gust is not
    // plotted as calm.
    EXPECT_FALSE(Compare::value(Compare::Variable::gust, p, context));
    for (auto variable : Compare::kAllVariables)
        EXPECT_EQ(Compare::variableFromRawValue(Compare::rawValue(variable)), variable);
    // Unknown text must give no variable, since a stored choice may name one that does not exist.
    EXPECT_FALSE(Compare::variableFromRawValue("dewPoint"));
    EXPECT_EQ(Compare::title(Compare::Variable::gust), "Gusts");
}

TEST(CompareChart, ItemsSplitRunsOnlyAcrossLongStepsBetweenValues)
{
    auto context = utcContext();
    auto gusty = source(WeatherSource::metNorway, { at(0, 1), at(3, 2), at(10, 3), at(11, 4), at(30, 5), at(40, 6) });
    gusty.points[0].gustKph = 10;
    gusty.points[1].gustKph = 12;
    gusty.points[2].gustKph = 14; // 7 hours after the last gust: a new run
    // 11 h and 30 h lack gusts; the 40 h gust continues the run whatever the gap.
    gusty.points[5].gustKph = 20;
    const auto items = Compare::items({ gusty }, Compare::Variable::gust, context, kNow);
    // Six points give four items because the two without a gust are skipped.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].run, "metNorway0");
    EXPECT_EQ(items[1].run, "metNorway0");
    EXPECT_EQ(items[2].run, "metNorway1");
    // The point before this one, at 30 h, has no gust, so the 10 hours between them are not a step
    // between two values and the run number stays at 1.
    EXPECT_EQ(items[3].run, "metNorway1");
    EXPECT_EQ(items[0].source, "MET Norway");
    // An id is the source's raw name followed by the point's Unix seconds with one decimal, which
    // keeps it apart from the run name.
    EXPECT_EQ(items[0].id, "metNorway" + std::string("1768039200.0"));

    // Outside the window from an hour back to 72 hours ahead nothing is plotted.
    const auto far = source(WeatherSource::openMeteo, { at(-2, 1), at(73, 1) });
    EXPECT_TRUE(Compare::items({ far }, Compare::Variable::temperature, context, kNow).empty());
}

TEST(CompareChart, SummaryTexts)
{
    const auto context = utcContext();
    const auto a = source(WeatherSource::metNorway, { at(1, 10), at(2, 10), at(3, 10) });
    const auto b = source(WeatherSource::openMeteo, { at(1, 10), at(2, 11), at(3, 19.96) });
    auto items = Compare::items({ a, b }, Compare::Variable::temperature, context, kNow);
    const auto plotted = Compare::plotted({ a, b }, items);
    // The sources differ by 0, 1 and 9.96 degrees at 11:00, 12:00 and 13:00; the last is the
    // largest and is written with one decimal as 10.0.
    EXPECT_EQ(Compare::summary(items, plotted, Compare::Variable::temperature, context, kNow, std::nullopt),
        "Biggest spread 10.0° \u00b7 Today 13:00");
    // The items still hold both sources here, so the "only" text follows from the list of plotted
    // sources, not from the items.
    EXPECT_EQ(
        Compare::summary(items, { b }, Compare::Variable::temperature, context, kNow, std::nullopt), "Open-Meteo only");
    EXPECT_EQ(Compare::summary({}, {}, Compare::Variable::temperature, context, kNow, std::nullopt), "No source");
    // With a selected time the summary lists each source's value there, in whole degrees, in place
    // of the spread.
    EXPECT_EQ(Compare::summary(items, plotted, Compare::Variable::temperature, context, kNow, kNow + Seconds(7200)),
        "Today 12:00: MET Norway 10° \u00b7 Open-Meteo 11°");
    // A selection more than 90 minutes from every point of a source reads "—" for it.
    EXPECT_EQ(Compare::summary(items, plotted, Compare::Variable::temperature, context, kNow, kNow + Seconds(5 * 3600)),
        "Today 15:00: MET Norway \u2014 \u00b7 Open-Meteo \u2014");
}

TEST(CompareChart, CaptionsAndFieldLists)
{
    const auto context = utcContext();
    // With no point, or a single one, there is no step to measure: the length reads zero and the
    // step falls back to hourly.
    EXPECT_EQ(Compare::sourceCaption(source(WeatherSource::metNorway, {}), context, kNow), "0.0 days \u00b7 hourly");
    EXPECT_EQ(Compare::sourceCaption(source(WeatherSource::metNorway, { at(0, 1) }), context, kNow),
        "0.0 days \u00b7 hourly");
    auto gfs = source(WeatherSource::gfs, { at(0, 1), at(3, 1), at(6, 1), at(84, 1) });
    gfs.issuedAt = kNow - Seconds(3600);
    // 84 hours / 24 = 3.5 days. The long last step from 6 h to 84 h does not change the "3-hourly"
    // wording.
    EXPECT_EQ(Compare::sourceCaption(gfs, context, kNow), "3.5 days \u00b7 3-hourly \u00b7 model run 09:00");
    auto thinning = source(WeatherSource::brightSky, { at(0, 1), at(1, 1), at(7, 1) });
    thinning.issuedAt = kNow;
    thinning.stationDistanceMetres = 12400;
    // 7 hours / 24 = 0.29, shown as 0.3 days. The step grows from 1 to 6 hours, so both are named,
    // and 12400 m is shown as 12 km. This source's issue time reads "updated" where the previous
    // one's reads "model run".
    EXPECT_EQ(Compare::sourceCaption(thinning, context, kNow),
        "0.3 days \u00b7 hourly, then 6-hourly \u00b7 updated 10:00 \u00b7 station 12 km");

    EXPECT_EQ(Compare::fieldList(source(WeatherSource::metNorway, {})), "");
    const auto berlin = berlinBrightSky();
    const auto fields = Compare::fieldList(berlin);
    // Searching backwards from position 0 can match only at the start, so this tests that the list
    // begins with "Temp".
    EXPECT_EQ(fields.rfind("Temp", 0), 0u);
    EXPECT_NE(fields.find("Pressure"), std::string::npos);
}

// The axis marks every 12 hours of the user's clock, with the weekday and the hour.
TEST(CompareChart, AxisMarksEveryTwelveHoursWithWeekdayAndHour)
{
    using Pair = std::pair<double, std::string>;
    const auto utc = Calendar::utc();
    const std::pair domain { utc.instant(2026, 3, 1, 10), utc.instant(2026, 3, 3, 0) }; // a Sunday
    // The domain's end falls exactly on a midnight and is still marked, so the end is inclusive.
    EXPECT_EQ(Compare::axisMarks(domain, utc, ClockText::HourCycle::twentyFourHour),
        (std::vector<Pair> { { unixSeconds(utc.instant(2026, 3, 1, 12)), "Sun 12" },
            { unixSeconds(utc.instant(2026, 3, 2, 0)), "Mon 00" },
            { unixSeconds(utc.instant(2026, 3, 2, 12)), "Mon 12" },
            { unixSeconds(utc.instant(2026, 3, 3, 0)), "Tue 00" } }));
    // Half an hour off UTC: the marks stand on the local midnight and noon.
    const auto kolkata = *Calendar::named("Asia/Kolkata");
    const auto marks = Compare::axisMarks(domain, kolkata, ClockText::HourCycle::twelveHour);
    // In Kolkata the domain runs from Sunday 15:30 to Tuesday 05:30, which holds Monday's midnight
    // and noon and Tuesday's midnight.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0], (Pair { unixSeconds(utc.instant(2026, 3, 1, 18, 30)), "Mon 12 AM" }));
    EXPECT_EQ(marks[1].second, "Mon 12 PM");
}

// The page's chart carries those marks over its window: an hour back to three days ahead.
TEST(CompareChart, ChartIsMarkedEveryTwelveHours)
{
    const auto context = utcContext(); // Saturday 10:00
    // No items are passed: the marks come from the context's present and calendar, so an empty
    // chart keeps its axis.
    const auto chart = Compare::content({}, {}, Compare::Variable::temperature, context);
    ASSERT_TRUE(chart.xTicks);
    // From Saturday 09:00 to Tuesday 10:00 there are six noons and midnights, Saturday noon to
    // Tuesday midnight.
    ASSERT_EQ(chart.xTicks->size(), 6u);
    EXPECT_EQ(chart.xTicks->front(),
        (std::pair { unixSeconds(Calendar::utc().instant(2026, 1, 10, 12)), std::string("Sat 12") }));
    EXPECT_EQ(chart.xTicks->back().second, "Tue 00");
    EXPECT_TRUE(chart.xTickLines);
}

TEST(DailyOutlook, DaysNeedFourPointsAndAtMostTenAreKept)
{
    const Calendar utc = Calendar::utc();
    std::vector<CombinedPoint> points;
    // Today has only its last 3 hours; then 12 full days; a trailing day of 3 points.
    for (int hour = 21; hour < 24 + 24 * 12 + 3; ++hour) {
        CombinedPoint p;
        p.time = utc.instant(2026, 1, 10, 0) + Seconds(3600.0 * hour);
        p.temperature = p.low = p.high = 10;
        points.push_back(p);
    }
    const auto days = Outlook::days(points, utc);
    // Thin days must be dropped before the limit of ten applies; cutting to ten first would count
    // today's three points as a day and leave nine.
    ASSERT_EQ(days.size(), 10u);
    EXPECT_EQ(days.front().date, utc.instant(2026, 1, 11, 0));

    // Days are the user's calendar days, also for a place in another zone.
    const auto adelaideDays = Outlook::days(points, *Calendar::named("Australia/Adelaide"));
    // In January Adelaide is 10.5 hours ahead of UTC, so the first point, 21:00 UTC on the 10th,
    // is already 07:30 on the 11th there and belongs to a full enough day.
    EXPECT_EQ(adelaideDays.front().date, Calendar::named("Australia/Adelaide")->instant(2026, 1, 11, 0));
}

TEST(DailyOutlook, ScaleBarsAndRowTexts)
{
    const Calendar utc = Calendar::utc();
    // Spaces the values three hours apart from 09:00, so four of them stand at 9, 12, 15 and 18 h;
    // the midday UV check below depends on those hours. Only the temperature is set, so the scale
    // and bars must come from it, and three contributors keep the few-sources mark off.
    const auto day = [&](int d, std::vector<double> temperatures) {
        Outlook::Day result { utc.instant(2026, 1, d, 0), {} };
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            CombinedPoint p;
            p.time = result.date + Seconds(3600.0 * double(9 + 3 * i));
            p.temperature = temperatures[i];
            p.contributors = 3;
            result.points.push_back(p);
        }
        return result;
    };
    const std::vector<Outlook::Day> days { day(10, { 3.4, 8, 9, 10 }), day(11, { 10, 12, 15, 14 }),
        day(12, { 12, 21.6, 20, 18 }) };
    // The scale is widened to whole degrees: the lowest value of all the days, 3.4, goes down to 3
    // and the highest, 21.6, up to 22.
    EXPECT_EQ(Outlook::scaleLow(days), 3.0);
    EXPECT_EQ(Outlook::scaleHigh(days), 22.0);
    const auto bar = Outlook::rangeBar(days[1], 3, 22, 190);
    // The day spans 10 to 15 on a scale of 19 degrees: it starts 7 degrees in, at 70 of 190, and
    // is 50 wide.
    EXPECT_NEAR(bar.offset, 190.0 * 7 / 19, 1e-9);
    EXPECT_NEAR(bar.width, 190.0 * 5 / 19, 1e-9);
    // A scale without any span must not divide by zero, and a day of constant temperature still
    // gets a bar 4 wide.
    EXPECT_EQ(Outlook::rangeBar(day(13, { 5, 5, 5, 5 }), 5, 5, 190).width, 4);
    // Without days the scale is 0 to 1, so its span stays above zero.
    EXPECT_EQ(Outlook::scaleLow({}), 0.0);
    EXPECT_EQ(Outlook::scaleHigh({}), 1.0);

    // Rain 10, 40, 40 at 09, 15, 18 h: the icon is the 15 h point's.
    auto wet = day(14, { 10, 11, 12, 13 });
    wet.points[0].rainChance = 10;
    wet.points[2].rainChance = 40;
    wet.points[3].rainChance = 40;
    wet.points[2].condition = "Rain";
    wet.points[3].condition = "Snow";
    // Compares addresses: the result refers to the day's own point, and of two equal chances the
    // earlier wins.
    EXPECT_EQ(&wet.wettest(), &wet.points[2]);
    // UV only when every midday point has one; then the day's highest of all hours.
    wet.points[1].clearSkyUV = 4; // 12 h
    wet.points[3].clearSkyUV = 6.5; // 18 h
    // The 9 h and 15 h points have no UV either, yet a value comes back, so neither counts as
    // midday.
    EXPECT_EQ(wet.uv(utc), 6.5);
    wet.points[1].clearSkyUV.reset();
    // The 6.5 at 18 h is still there but cannot stand in for the missing midday value.
    EXPECT_FALSE(wet.uv(utc));

    auto context = utcContext();
    // Moves the present to the wet day, which is what turns its label into "Today"; the 11th keeps
    // its weekday and number.
    context.now = utc.instant(2026, 1, 14, 8);
    wet.points[0].contributors = 2;
    for (auto& p : wet.points)
        p.contributors = 2;
    const auto row = Outlook::row(wet, context);
    EXPECT_EQ(row.day, "Today");
    EXPECT_EQ(row.condition, "Rain");
    EXPECT_EQ(row.low, "10°");
    EXPECT_EQ(row.high, "13°");
    EXPECT_EQ(row.rain, "40%");
    EXPECT_EQ(row.gusts, "\u2014");
    EXPECT_EQ(row.uv, "\u2014");
    // Two contributors at every point raise the mark, while the three of the other days do not.
    EXPECT_TRUE(row.fewSources);
    EXPECT_EQ(Outlook::row(days[1], context).day, "Sun 11");
    EXPECT_FALSE(Outlook::row(days[1], context).fewSources);
}

TEST(HourlyTable, CellsOfARow)
{
    auto context = utcContext();
    CombinedPoint p;
    p.time = kNow;
    p.temperature = 7;
    p.condition = "Light rain";
    p.rainChance = 40;
    p.humidity = 0.55;
    p.rainMm = 0.25;
    p.gustKph = 30;
    const auto cells = WeatherHourlyTable::row(p, context);
    EXPECT_EQ(cells[0], "Today 10:00");
    EXPECT_EQ(cells[2], "7°");
    EXPECT_EQ(cells[3], "\u2014") << "without an apparent temperature";
    // The missing value is not replaced by the plain temperature of 7.
    EXPECT_EQ(cells[4], "40");
    EXPECT_EQ(cells[5], "0.2"); // 0.25 is 0.2499... in binary
    EXPECT_EQ(cells[6], "\u2014");
    EXPECT_EQ(cells[7], "30 km/h");
    EXPECT_EQ(cells[8], "55%");
    EXPECT_EQ(cells[9], "\u2014");
    p.apparentTemperature = 4.6;
    EXPECT_EQ(WeatherHourlyTable::row(p, context)[3], "5°");
}

// The week of Washington's NWS forecast, blended and summarised in the user's zone.
TEST(DailyOutlook, WashingtonWeek)
{
    const auto nws = washingtonNWS();
    // Taking the forecast's own fetch time as the present keeps the blend independent of the day
    // the test runs.
    const Date now = nws.fetchedAt;
    const auto points = WeatherBlend::combine({ nws }, now, 240);
    const auto ny = *Calendar::named("America/New_York");
    const auto days = Outlook::days(points, ny);
    ASSERT_GE(days.size(), 6u);
    for (const auto& day : days) {
        EXPECT_GE(day.points.size(), 4u);
        // Both the first and last point must fall on the day's date in New York, which catches
        // days cut at UTC midnight.
        EXPECT_EQ(ny.startOfDay(day.points.front().time), day.date);
        EXPECT_EQ(ny.startOfDay(day.points.back().time), day.date);
    }
    const double low = Outlook::scaleLow(days), high = Outlook::scaleHigh(days);
    for (const auto& day : days) {
        const auto bar = Outlook::rangeBar(day, low, high, 140);
        EXPECT_GE(bar.offset, 0);
        // The extra 4 leaves room for the minimum bar width, which can reach past the right edge
        // when a day of almost constant temperature lies at the top of the scale.
        EXPECT_LE(bar.offset + bar.width, 140 + 4);
    }
}

} // namespace compare_and_outlook_tests
} // namespace tallyvane
