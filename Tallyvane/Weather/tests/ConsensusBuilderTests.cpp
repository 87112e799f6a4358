/*
 * Checks how forecasts from several sources become one consensus: when there is none, the
 * agreement line, the mapping of hours, days and alerts, and the memo of sun times. The forecasts
 * are flat, with one temperature for all hours, so the expected ranges and highs can be read off
 * the inputs. Each test fills a set of inputs and builds from it; the memo lives with those
 * inputs, so a second build on them shows what was kept from the first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Tallyvane/Weather/ConsensusBuilder.h"
#include "WeatherCore/WeatherFigures.h"
#include "WeatherCore/tests/ForecastFixtures.h"

namespace tallyvane {
namespace {

const Date kNow = dateFromUnixSeconds(1'700'000'000); // 22:13 UTC
const Date kHour = dateFromUnixSeconds(1'699'999'200); // 22:00 UTC
const Place kPlace { "Oslo, Norway", 59.9139, 10.7522 };

// The points start at kHour whatever `fetched` says, so a forecast fetched long ago still has a
// point for the current hour. Only its fetch date then tells it apart from a fresh one.
SourceForecast source(WeatherSource which, double temperature, int hours = 48, Date fetched = kNow)
{
    std::vector<ForecastPoint> points;
    for (int h = 0; h < hours; ++h)
        points.push_back(fixtures::point(kHour + Seconds(3600.0 * h), temperature, "Clear"));
    return fixtures::forecast(which, fetched, std::move(points));
}

// The defaults are a valid place and no forecasts, so a test sets only what it is about. `memo` is
// passed to each build and carries its sun times from one to the next.
struct Built {
    std::vector<SourceForecast> forecasts;
    bool issues = false;
    bool fahrenheit = false;
    std::optional<Place> place = kPlace;
    SolarMemo memo;

    std::optional<ConsensusForecast> build(Date now = kNow)
    {
        return ConsensusBuilder::build(
            { .place = place,
                .forecasts = forecasts,
                .hasIssues = issues,
                .temperatureText =
                    [this](double celsius) {
                        // The unit is read when the builder asks for a text, so `fahrenheit` may
                        // be changed up to the call of build().
                        return WeatherFigures::temperatureWithUnit(
                            celsius, fahrenheit ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius);
                    },
                .locationID = "ID",
                .now = now,
                .calendar = calendar },
            memo);
    }
    Calendar calendar = *Calendar::named("Europe/Oslo");
};

TEST(ConsensusBuilder, NothingWithoutAPlaceOrABlendedHour)
{
    // First a place without forecasts, then a forecast without a place: either gap alone must give
    // no consensus.
    Built input;
    EXPECT_FALSE(input.build());
    input.forecasts = { source(WeatherSource::metNorway, 10) };
    input.place.reset();
    EXPECT_FALSE(input.build());
}

TEST(ConsensusBuilder, AgreementLineByRangeAndFeedCount)
{
    struct Case {
        double low, high;
        bool fahrenheit;
        const char* line;
    };
    // The limits are inclusive: a spread of 2 is still close and 5 still mixed. At 15.1 the spread
    // is 5.1 and the sources differ, although the text rounds the upper end to 15, so the word
    // cannot be checked against the printed range.
    const Case cases[] = {
        { 10, 12, false, "2 forecast feeds · Close agreement · Source range 10°C–12°C" },
        { 10, 15, false, "2 forecast feeds · Mixed agreement · Source range 10°C–15°C" },
        { 10, 15.1, false, "2 forecast feeds · Sources differ · Source range 10°C–15°C" },
        // Thresholds compare Celsius; the range is written in the user's unit.
        { 10, 12, true, "2 forecast feeds · Close agreement · Source range 50°F–54°F" },
    };
    for (const auto& c : cases) {
        Built input;
        input.fahrenheit = c.fahrenheit;
        input.forecasts = { source(WeatherSource::metNorway, c.low), source(WeatherSource::openMeteo, c.high) };
        const auto forecast = input.build();
        ASSERT_TRUE(forecast);
        EXPECT_EQ(forecast->nextPrecipitationSummary, c.line);
        EXPECT_EQ(forecast->providerCount, 2);
        // The spread stays in Celsius in the Fahrenheit case too: 12 - 10 = 2, not the 4 degrees
        // between 50°F and 54°F.
        EXPECT_DOUBLE_EQ(forecast->spread->temperatureC, c.high - c.low);
    }
    Built single;
    single.forecasts = { source(WeatherSource::metNorway, 12) };
    EXPECT_EQ(single.build()->nextPrecipitationSummary, "1 forecast feed · Single source · Source range 12°C–12°C");
}

TEST(ConsensusBuilder, MapsHoursDaysAlertsAndNames)
{
    Built input;
    auto met = source(WeatherSource::metNorway, 10);
    // Sources give the rain chance in percent and the consensus holds a fraction, so 35 becomes
    // 0.35; humidity is a fraction on both sides and passes unchanged.
    met.points[0].rainChance = 35;
    met.points[0].humidity = 0.5;
    // The severities differ only in the case of the first letter. The match is exact: "severe" is
    // recognised, while "Severe" falls to minor.
    met.alerts = std::vector<PublicWeatherAlert> {
        { .id = "a", .title = "Wind", .severity = "severe" },
        { .id = "b", .title = "Heat", .severity = "Severe" },
    };
    // Held but no longer current: named and alerting, but not counted for the generation time.
    auto old = source(WeatherSource::brightSky, 30, 48, kNow - Seconds(30 * 86400.0));
    old.alerts = std::vector<PublicWeatherAlert> { { .id = "c", .severity = "extreme" } };
    input.forecasts = { met, old };
    input.issues = true;
    const auto forecast = input.build();
    ASSERT_TRUE(forecast);

    EXPECT_EQ(forecast->location.name, "Oslo");
    EXPECT_EQ(forecast->location.subtitle, "");
    EXPECT_EQ(forecast->location.id, "ID");
    EXPECT_EQ(forecast->hourly.front().date, kHour);
    EXPECT_EQ(forecast->current, forecast->hourly.front());
    EXPECT_DOUBLE_EQ(*forecast->hourly.front().precipitationProbability, 0.35);
    EXPECT_DOUBLE_EQ(*forecast->hourly.front().humidity, 0.5);
    EXPECT_EQ(forecast->hourly.front().condition, WeatherCondition::clear);
    EXPECT_EQ(forecast->generatedAt, kNow);
    EXPECT_EQ(forecast->state, ConsensusState::partial);
    // The older source is credited here as well, though it does not count for the generation time.
    EXPECT_EQ(forecast->attributionLine, "MET Norway \u00b7 DWD \u00b7 Bright Sky");
    ASSERT_EQ(forecast->alerts.size(), 3u);
    EXPECT_EQ(forecast->alerts[0].severity, WeatherAlertSeverity::severe);
    EXPECT_EQ(forecast->alerts[1].severity, WeatherAlertSeverity::minor);
    EXPECT_EQ(forecast->alerts[2].severity, WeatherAlertSeverity::extreme);
    for (const auto& alert : forecast->alerts)
        EXPECT_EQ(alert.source, WeatherProviderKind::nws);

    // 48 hours from 23:00 Oslo time touch three calendar days, each with its sun times.
    ASSERT_EQ(forecast->daily.size(), 3u);
    // A high of 10 on each day shows that the 30 degrees of the old forecast stay out of the
    // blend. The three days hold 1, 24 and 23 of the 48 hours.
    for (const auto& day : forecast->daily) {
        EXPECT_TRUE(day.sunrise && day.sunset);
        EXPECT_DOUBLE_EQ(day.highC, 10);
    }
}

TEST(ConsensusBuilder, SunTimesComeFromTheMemoAndItStaysBounded)
{
    Built input;
    input.forecasts = { source(WeatherSource::metNorway, 10) };
    ASSERT_TRUE(input.build());
    // One search for each of the three calendar days the forecast touches.
    const auto searches = input.memo.computations();
    EXPECT_EQ(searches, 3u);
    ASSERT_TRUE(input.build());
    EXPECT_EQ(input.memo.computations(), searches); // a second read computes nothing

    SolarMemo memo;
    const auto calendar = Calendar::utc();
    // The 129 different days all fit. The next new day does not push out a single entry: the memo
    // is emptied and holds that day alone, hence the size of 1.
    for (int day = 0; day < 129; ++day)
        memo.times(kHour + Seconds(86400.0 * day), 59.9, 10.7, calendar);
    EXPECT_EQ(memo.size(), 129u);
    memo.times(kHour + Seconds(86400.0 * 200), 59.9, 10.7, calendar);
    EXPECT_EQ(memo.size(), 1u);
}

TEST(ConsensusBuilder, MemoKeysWriteShortestDoubles)
{
    // Whole numbers keep a ".0" and others use the fewest digits that name the double, so equal
    // inputs give equal keys.
    EXPECT_EQ(SolarMemo::key(dateFromUnixSeconds(1'700'000'000), 60, -0.1), "1700000000.0:60.0:-0.1");
    EXPECT_EQ(SolarMemo::key(dateFromUnixSeconds(0.5), 59.9139, 10.7522), "0.5:59.9139:10.7522");
}

} // namespace
} // namespace tallyvane
