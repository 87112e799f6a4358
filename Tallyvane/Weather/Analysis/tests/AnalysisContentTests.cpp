/*
 * Checks the texts, chart series and figures behind the weather analysis views by calling the
 * functions that build them and comparing what they return, with nothing drawn. Small helpers make
 * forecast hours on fixed March 2026 dates in UTC, and a test then fills in just the fields it is
 * about. For charts, timeDomain runs first, because the temperature chart and the lanes take its
 * result as an argument. The two settings constants are shared but never changed, so the tests do
 * not depend on their order. Texts are compared whole, so a changed separator or rounding rule
 * fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Tallyvane/Weather/Analysis/AnalysisDailyList.h"
#include "Tallyvane/Weather/Analysis/AnalysisHourlyTable.h"
#include "Tallyvane/Weather/Analysis/AnalysisLanes.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"

namespace tallyvane {
namespace analysis_content_tests {

// Everything but the two units is the same in each result, so a difference between metric and
// imperial output can come from the units alone. The arguments go by position, and neighbouring
// numbers or bools would still compile if they were swapped.
WeatherSettings unitsOf(TemperatureUnit temperature, WindSpeedUnit wind)
{
    return WeatherSettings(temperature, wind, {}, true, false, 12, 16, 30, {},
        WeatherSettings::currentProviderCatalogVersion, true, true, true, false);
}

const WeatherSettings kMetric = unitsOf(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour);
// Points hold Celsius and km/h whatever the settings say; conversion happens on output. With these
// settings 20 reads as 68 and 10 km/h as about 6.2 mph.
const WeatherSettings kImperial = unitsOf(TemperatureUnit::fahrenheit, WindSpeedUnit::milesPerHour);

// UTC has no daylight saving shifts, so adding 3600 seconds to one of these instants moves the
// clock by exactly one hour, which hourly() relies on.
Date utc(int day, int hour, int minute = 0, int second = 0)
{
    return Calendar::utc().instant(2026, 3, day, hour, minute, second);
}

// Low and high lie 1 on either side of the temperature, a spread of 2 that still counts as close
// agreement. Fields not set here, such as humidity, wind and rain, stay absent, and later tests
// count on that to get dashes and gaps.
CombinedPoint hourAt(Date time, double temperature = 12)
{
    CombinedPoint point;
    point.time = time;
    point.temperature = temperature;
    point.low = temperature - 1;
    point.high = temperature + 1;
    point.contributors = 3;
    return point;
}

// The temperature climbs by one each hour from 10, so a value tells which hour it came from: 12
// belongs to the point two hours after the start.
std::vector<CombinedPoint> hourly(Date start, int count)
{
    std::vector<CombinedPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(hourAt(start + Seconds(3600.0 * i), 10 + i));
    return points;
}

TEST(AnalysisPoints, RangeStartsAtTheCurrentHourAndEndsBeforeTheLastOne)
{
    const auto all = hourly(utc(1, 8), 60);
    // The 24 hours count from the start of the current hour, not from 10:35. Counted from 10:35
    // the range would also take in 10:00 on the next day and hold 25 points.
    const auto day = AnalysisPoints::visible(all, utc(1, 10, 35), 24);
    ASSERT_EQ(day.size(), 24u);
    EXPECT_EQ(day.front().time, utc(1, 10));
    EXPECT_EQ(day.back().time, utc(2, 9));
    // The 10:00 hour stays until 11:00 has passed.
    EXPECT_EQ(AnalysisPoints::visible(all, utc(1, 10, 59, 59), 24).front().time, utc(1, 10));
    EXPECT_EQ(AnalysisPoints::visible(all, utc(1, 11), 24).front().time, utc(1, 11));
    // The 60 points end at 19:00 on March 3, so on March 5 nothing is left and the result is empty
    // rather than the last known hours.
    EXPECT_TRUE(AnalysisPoints::visible(all, utc(5, 0), 48).empty());
}

// No points give the hour from now on, and a single point gives the hour that starts at it, so the
// axis never has zero width. From two hours apart or more, the domain is simply the first and last
// time, with no padding.
TEST(AnalysisPoints, TimeDomainIsNeverShorterThanAnHour)
{
    const Date now = utc(1, 10, 35);
    EXPECT_EQ(AnalysisPoints::timeDomain({}, now), std::pair(now, now + Seconds(3600)));
    EXPECT_EQ(AnalysisPoints::timeDomain({ hourAt(utc(1, 11)) }, now), std::pair(utc(1, 11), utc(1, 12)));
    EXPECT_EQ(AnalysisPoints::timeDomain(hourly(utc(1, 10), 5), now), std::pair(utc(1, 10), utc(1, 14)));
}

TEST(AnalysisPoints, InspectionPicksTheNearestHourAndTheEarlierOnATie)
{
    const auto points = hourly(utc(1, 10), 4);
    // No points give an empty result, while points without a chosen time give the first one. The
    // calls below dereference the result directly, which holds because their list is not empty.
    EXPECT_FALSE(AnalysisPoints::inspected({}, utc(1, 10)));
    EXPECT_EQ(AnalysisPoints::inspected(points, std::nullopt)->time, utc(1, 10));
    EXPECT_EQ(AnalysisPoints::inspected(points, utc(1, 11, 30))->time, utc(1, 11));
    EXPECT_EQ(AnalysisPoints::inspected(points, utc(1, 11, 31))->time, utc(1, 12));
    // There is no distance limit: a time two days on still picks the last point, 13:00.
    EXPECT_EQ(AnalysisPoints::inspected(points, utc(3, 0))->time, utc(1, 13));
}

TEST(AnalysisPoints, RunsBreakAtLongStepsAndAfterAMissingValue)
{
    // The steps are 5400, 5401, 3599 and 3600 seconds. The first still joins its neighbours and
    // the second breaks the run, so the limit is 90 minutes inclusive.
    auto points = std::vector { hourAt(utc(1, 10)), hourAt(utc(1, 11, 30)), hourAt(utc(1, 13, 0, 1)),
        hourAt(utc(1, 14)), hourAt(utc(1, 15)) };
    EXPECT_EQ(AnalysisPoints::runs(points), (std::vector<std::int64_t> { 0, 0, 1, 1, 1 }));
    points[0].humidity = 0.5;
    points[1].humidity = 0.5;
    points[3].humidity = 0.4; // missing at 13:00:01: the 14:00 point starts anew
    points[4].humidity = 0.4;
    // The point without humidity still gets a number, 1, from the long step before it. The point
    // after it then opens run 2, so no line can join values across the missing hour.
    EXPECT_EQ(AnalysisPoints::runs(points, &CombinedPoint::humidity), (std::vector<std::int64_t> { 0, 0, 1, 2, 2 }));
}

TEST(AnalysisPoints, StoredChoicesOutsideThePickersReadAsDefaults)
{
    EXPECT_EQ(AnalysisPoints::normalisedHours(12), 48);
    EXPECT_EQ(AnalysisPoints::normalisedHours(240), 240);
    // NaN equals nothing, itself included, so it has to end in the fallback instead of slipping
    // past a range check.
    EXPECT_EQ(AnalysisPoints::normalisedHours(NAN), 48);
    EXPECT_EQ(AnalysisPoints::normalisedPage("sources"), "sources");
    // Matching is by exact case: the capital F is not recognised, and the result is the default
    // page, which happens to be the same word in lower case.
    EXPECT_EQ(AnalysisPoints::normalisedPage("Forecast"), "forecast");
    EXPECT_EQ(AnalysisPoints::normalisedMetric("chance"), "chance");
    EXPECT_EQ(AnalysisPoints::normalisedMetric("gusts"), "temperature");
}

TEST(AnalysisPoints, AgreementLineNamesTheSpreadAndTheFeeds)
{
    struct Case {
        double spread;
        int contributors;
        const char* agreement;
        const char* feeds;
    };
    // The limits belong to the closer class: a spread of 2 is still close and 5 still mixed, while
    // 5.1 differs. With one contributor the spread of 9 is ignored, since a single feed has
    // nothing to agree with, and the noun turns singular.
    for (const auto& c : { Case { 2, 3, "Close agreement", "3 contributing feeds" },
             Case { 5, 3, "Mixed agreement", "3 contributing feeds" },
             Case { 5.1, 2, "Sources differ", "2 contributing feeds" },
             Case { 9, 1, "Single source", "1 contributing feed" } }) {
        auto point = hourAt(utc(1, 10));
        point.low = 10;
        point.high = 10 + c.spread;
        point.contributors = c.contributors;
        EXPECT_EQ(AnalysisPoints::agreementLine(point, std::string("Mar 1, 10:00")),
            std::string(c.agreement) + " \u00b7 " + c.feeds + " \u00b7 Latest source update Mar 1, 10:00");
    }
    EXPECT_EQ(AnalysisPoints::agreementLine(hourAt(utc(1, 10)), std::nullopt),
        "Close agreement \u00b7 3 contributing feeds \u00b7 No fetch time");
}

TEST(AnalysisPoints, ConditionFiguresRoundAndShowMissingAsDash)
{
    auto point = hourAt(utc(1, 10), 20);
    // A value of 42.5 tells the rounding rules apart: halves go up to 43, where rounding to even
    // would give 42.
    point.rainChance = 42.5;
    point.windKph = 10;
    const auto metric = AnalysisPoints::conditionFigures(point, kMetric);
    EXPECT_EQ(metric.temperature, "20\u00b0");
    EXPECT_EQ(metric.feelsLike, "\u2014");
    EXPECT_EQ(metric.rainChance, "43%");
    EXPECT_EQ(metric.wind, "10 km/h");
    const auto imperial = AnalysisPoints::conditionFigures(point, kImperial);
    EXPECT_EQ(imperial.temperature, "68\u00b0");
    EXPECT_EQ(imperial.wind, "6 mph");
}

// The caller passes the unit with its own leading space, so "%" can sit tight against the number.
// A missing value drops the unit too and leaves the bare dash.
TEST(AnalysisPoints, MeasureText)
{
    EXPECT_EQ(AnalysisPoints::measureText(0.44, 1, " mm"), "0.4 mm");
    EXPECT_EQ(AnalysisPoints::measureText(65.4, 0, "%"), "65%");
    EXPECT_EQ(AnalysisPoints::measureText(std::nullopt, 1, " mm"), "\u2014");
}

// The result points into the given content, so keep the chart in a variable if the pointer is used
// beyond one statement. Null means there is no such series, which lets tests check for absence;
// they assert presence first where they go on to dereference.
const ChartSeries* seriesNamed(const ChartContent& content, const std::string& name)
{
    for (const auto& series : content.series)
        if (series.name == name)
            return &series;
    return nullptr;
}

TEST(AnalysisLanes, TemperatureLinesBreakAtGapsAndFeelsLikeAtMissingHours)
{
    // The two hours from 11:00 to 13:00 exceed the 90 minute limit, so 10:00 and 11:00 form run 0
    // and 13:00 and 14:00 form run 1, the numbers that end the series names.
    auto points = std::vector { hourAt(utc(1, 10)), hourAt(utc(1, 11)), hourAt(utc(1, 13)), hourAt(utc(1, 14)) };
    points[0].apparentTemperature = 9;
    points[2].apparentTemperature = 10;
    points[3].apparentTemperature = 11;
    const auto domain = AnalysisPoints::timeDomain(points, utc(1, 10));
    const auto chart = AnalysisLanes::temperatureChart(points, domain, std::nullopt, TemperatureUnit::fahrenheit);
    ASSERT_TRUE(seriesNamed(chart, "Temperature 0") && seriesNamed(chart, "Temperature 1"));
    EXPECT_EQ(seriesNamed(chart, "Temperature 0")->points.size(), 2u);
    EXPECT_EQ(seriesNamed(chart, "Range 1")->points.size(), 2u);
    EXPECT_DOUBLE_EQ(seriesNamed(chart, "Temperature 0")->points[0].y, 12 * 9.0 / 5 + 32);
    // Feels like: 10:00 alone (11:00 lacks it), then 13:00 and 14:00 in a run of their own.
    ASSERT_TRUE(seriesNamed(chart, "Feels like 0") && seriesNamed(chart, "Feels like 1"));
    EXPECT_EQ(seriesNamed(chart, "Feels like 0")->points.size(), 1u);
    EXPECT_EQ(seriesNamed(chart, "Feels like 1")->points.size(), 2u);
    EXPECT_EQ(seriesNamed(chart, "Feels like 1")->dashPattern, (std::vector<double> { 4, 3 }));
    EXPECT_EQ(chart.yAxisLabel, "\u00b0F");
    EXPECT_FALSE(seriesNamed(chart, "Inspection"));
    // The inspection mark stands at the very time asked for, 11:20, and is not moved to the
    // nearest hour.
    const auto inspected = AnalysisLanes::temperatureChart(points, domain, utc(1, 11, 20), TemperatureUnit::celsius);
    EXPECT_EQ(seriesNamed(inspected, "Inspection")->points[0].x, unixSeconds(utc(1, 11, 20)));
}

TEST(AnalysisLanes, LanesConvertMarkOnlyPresentValuesAndKeepTheirAxes)
{
    auto points = hourly(utc(1, 10), 3);
    // Humidity is missing at 11:00, the middle hour, so its marks number two and its line falls
    // into two runs of one point each. The stored fraction 0.65 is plotted as 65.
    points[0].humidity = 0.65;
    points[2].humidity = 0.7;
    for (auto& point : points) {
        point.windKph = 10;
        point.windDirection = 200;
        point.pressureHpa = 1013;
        point.dewPointC = 20;
    }
    const auto domain = AnalysisPoints::timeDomain(points, utc(1, 10));
    const auto lanes = AnalysisLanes::lanes(kImperial);
    // Looks a lane up by title, so the checks survive reordering. An unknown title throws with its
    // name instead of handing back an empty chart that some checks would accept.
    const auto lane = [&](const char* title) {
        for (const auto& l : lanes)
            if (std::string(l.title) == title)
                return AnalysisLanes::laneChart(l, points, domain, std::nullopt, TemperatureUnit::fahrenheit);
        throw std::logic_error(title);
    };
    const auto humidity = lane("Humidity");
    const auto* marks = seriesNamed(humidity, "Humidity");
    ASSERT_TRUE(marks && seriesNamed(humidity, "Run 0"));
    ASSERT_EQ(marks->points.size(), 2u);
    EXPECT_DOUBLE_EQ(marks->points[0].y, 65);
    EXPECT_TRUE(seriesNamed(humidity, "Run 0") && seriesNamed(humidity, "Run 1")); // no line over 11:00
    EXPECT_EQ(seriesNamed(humidity, "Run 0")->points.size(), 1u);
    EXPECT_DOUBLE_EQ(seriesNamed(lane("Wind"), "Wind")->points[0].y, 6.21371192237334);
    EXPECT_EQ(lane("Wind").yAxisLabel, "mph");
    EXPECT_DOUBLE_EQ(seriesNamed(lane("Dew point"), "Dew point")->points[0].y, 68);
    EXPECT_EQ(lane("Dew point").yAxisLabel, "\u00b0F");
    EXPECT_FALSE(seriesNamed(lane("Wind direction"), "Run 0")); // points only
    EXPECT_GE(lane("Pressure").yDomain->first, 900); // not forced down to zero
    EXPECT_LE(lane("Wind").yDomain->first, 0);
    EXPECT_FALSE(lane("Clear-sky UV").yDomain); // nothing to plot: an empty lane
    // This check does depend on the order: the fourth lane has to be wind gusts.
    EXPECT_EQ(AnalysisLanes::laneAccessibleName(lanes[3]), "Wind gusts forecast; missing values are not zero");
}

TEST(AnalysisLanes, ReadoutShowsEveryFieldOrADash)
{
    auto point = hourAt(utc(1, 12), 12);
    const auto calendar = Calendar::utc();
    const auto cycle = ClockText::HourCycle::twentyFourHour;
    EXPECT_EQ(AnalysisLanes::readout(point, kMetric, calendar, cycle),
        "Mar 1, 2026 at 12:00 \u00b7 12\u00b0 \u00b7 Rain \u2014 \u00b7 Wind \u2014 \u00b7 Humidity \u2014");
    point.rainMm = 0.44;
    point.windKph = 14;
    point.humidity = 0.654;
    EXPECT_EQ(AnalysisLanes::readout(point, kMetric, calendar, cycle),
        "Mar 1, 2026 at 12:00 \u00b7 12\u00b0 \u00b7 Rain 0.4 mm \u00b7 Wind 14 km/h \u00b7 Humidity 65%");
}

TEST(AnalysisHourlyTable, HeightGrowsWithRowsWithinItsLimits)
{
    // Between the limits each row adds 25 to a base of 35: 6 rows give 185 and 16 give 435. Five
    // rows would give 160 and are raised to 180; 17 would give 460 and are cut to 440.
    for (const auto& [rows, height] : std::vector<std::pair<std::size_t, int>> {
             { 0, 180 }, { 5, 180 }, { 6, 185 }, { 16, 435 }, { 17, 440 }, { 240, 440 } })
        EXPECT_EQ(AnalysisHourlyTable::height(rows), height) << rows;
}

TEST(AnalysisHourlyTable, CellsFollowTheUnitsAndShowMissingFieldsAsDash)
{
    auto point = hourAt(utc(1, 15), 20);
    point.condition = "Light rain";
    point.humidity = 0.42;
    point.rainChance = 40;
    // Exactly 1.25 is a tie and is expected as 1.2. Rain keeps its millimetres and pressure its
    // hPa even with imperial settings, while temperature, dew point and wind convert.
    point.rainMm = 1.25;
    point.windKph = 10;
    // Rounding does not wrap round the compass: 359.6 shows as 360 degrees, not 0.
    point.windDirection = 359.6;
    point.clearSkyUV = 3.04;
    point.pressureHpa = 1012.6;
    point.dewPointC = 10;
    const auto calendar = Calendar::utc();
    const auto cycle = ClockText::HourCycle::twelveHour;
    EXPECT_EQ(AnalysisHourlyTable::cells(point, false, kImperial, calendar, cycle),
        (std::vector<std::string> { "Mar 1, 3:00 PM", "Rain", "68\u00b0", "\u2014", "1.2", "40", "6 mph", "42%" }));
    EXPECT_EQ(AnalysisHourlyTable::cells(point, true, kImperial, calendar, cycle),
        (std::vector<std::string> {
            "Mar 1, 3:00 PM", "1013 hPa", "50\u00b0", "360\u00b0", "\u2014", "\u2014", "3.0" }));
    EXPECT_EQ(AnalysisHourlyTable::columns(false).size(), 8u);
    EXPECT_EQ(AnalysisHourlyTable::columns(true).size(), 7u);
}

TEST(AnalysisDailyList, DaysCoverTheWholeBlendWithTheirTexts)
{
    const auto calendar = Calendar::utc();
    // Thirty hours from 21:00 split into 3, 24 and 3 points over three calendar days.
    auto all = hourly(utc(1, 21), 30); // 21:00 to 02:00 two days on
    all[1].rainChance = 40;
    const auto days = ForecastDaySummary::days(all, calendar);
    ASSERT_EQ(days.size(), 3u);
    const auto first = AnalysisDailyList::texts(days[0], kMetric, calendar);
    EXPECT_EQ(first.date, "Sun, Mar 1");
    // The first day's temperatures are 10, 11 and 12. The range comes from those, not from the
    // points' own low and high, which would stretch it to 9 and 13.
    EXPECT_EQ(first.range, "10\u00b0 \u2013 12\u00b0");
    EXPECT_EQ(first.peakRain, "Peak rain 40%");
    EXPECT_EQ(first.points, "3 forecast points");
    // The count in the text is read from availableHours, not from a list of points, and zero takes
    // the plural.
    for (const auto& [hours, points] : { std::pair { 1, "1 forecast point" }, std::pair { 0, "0 forecast points" } }) {
        auto day = days[0];
        day.availableHours = hours;
        EXPECT_EQ(AnalysisDailyList::texts(day, kMetric, calendar).points, points);
    }
    EXPECT_EQ(AnalysisDailyList::texts(days[1], kMetric, calendar).peakRain, "Peak rain \u2014");
    auto fahrenheitDay = days[0];
    fahrenheitDay.low = 10;
    fahrenheitDay.high = 20;
    EXPECT_EQ(AnalysisDailyList::texts(fahrenheitDay, kImperial, calendar).range, "50\u00b0 \u2013 68\u00b0");
    // A time two hours past the day's date still selects the whole calendar day, from midnight on.
    const auto second = AnalysisDailyList::pointsOfDay(all, days[1].date + Seconds(7200), calendar);
    ASSERT_EQ(second.size(), 24u);
    EXPECT_EQ(second.front().time, utc(2, 0));
}

} // namespace analysis_content_tests
} // namespace tallyvane
