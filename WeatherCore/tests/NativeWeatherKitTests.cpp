/*
 * Runs NativeWeatherKit::forecast against a fake service and a manual clock, checking which hours
 * are requested, how they are converted and which answers are refused. A test fills in the fake's
 * answer, calls forecast and can then read the range it was asked for. The fake shares the test's
 * clock and moves it while answering, so the fetch time, against which freshness is judged,
 * differs from the time of the call.
 */
#include <gtest/gtest.h>

#include "WeatherCore/NativeWeatherKit.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using C = WeatherKitCondition;

namespace {

const Place kOslo { "Oslo", 59.91, 10.75 };
const Date kCurrentHour = utc(2026, 3, 4, 10);

// Answers with the hours it is given; the answer takes a few seconds to arrive.
class FakeWeatherKit final : public WeatherKitService {
public:
    explicit FakeWeatherKit(ManualClock& clock)
        : m_clock(clock)
    {
    }
    WeatherKitForecast hourlyForecast(double, double, Date start, Date end, std::stop_token) override
    {
        asked = { start, end };
        // Makes a call begun at 10:37:00 end at 10:37:05, so a fetch time taken too early shows up
        // in the comparison.
        m_clock.advance(Seconds(5));
        return answer;
    }
    WeatherKitAttribution attribution(std::stop_token) override
    {
        return { "Weather", "https://weather.example/legal", "https://weather.example/dark.png",
            "https://weather.example/light.png" };
    }

    WeatherKitForecast answer;
    std::pair<Date, Date> asked;

private:
    // Held by reference, so the clock must outlive the service; the tests declare it first.
    ManualClock& m_clock;
};

// Chance, cloud cover and humidity are all fractions here. Gust and UV are left unset, to show
// that they stay empty in the point.
WeatherKitHour hour(Date date)
{
    WeatherKitHour h;
    h.date = date;
    h.temperature = 4;
    h.precipitationChance = 0.4;
    h.cloudCover = 0.75;
    h.humidity = 0.6;
    h.condition = C::hail;
    return h;
}

} // namespace

TEST(NativeWeatherKit, CurrentHoursBecomeTheAppleForecast)
{
    ManualClock clock(utc(2026, 3, 4, 10, 37));
    FakeWeatherKit service(clock);
    service.answer.issuedAt = utc(2026, 3, 4, 10);
    service.answer.expirationDate = utc(2026, 3, 4, 11);
    // 300 hours, from 09:00 on: one too early and 59 too many at the end, so both cuts are
    // exercised.
    for (int i = -1; i < 299; ++i)
        service.answer.hours.push_back(hour(kCurrentHour + Seconds(3600.0 * i)));

    const auto forecast = NativeWeatherKit::forecast(kOslo, service, clock);
    // The start is 10:37 rounded down to the hour, and 864,000 seconds are ten days, which gives
    // the 240 points expected below.
    EXPECT_EQ(service.asked, std::make_pair(kCurrentHour, kCurrentHour + Seconds(864'000)));
    EXPECT_EQ(forecast.source, WeatherSource::apple);
    EXPECT_EQ(forecast.fetchedAt, utc(2026, 3, 4, 10, 37, 5)); // after both answers arrived
    EXPECT_EQ(forecast.issuedAt, service.answer.issuedAt);
    EXPECT_EQ(forecast.validUntil, service.answer.expirationDate);
    ASSERT_EQ(forecast.points.size(), 240U);
    EXPECT_EQ(forecast.points.front().time, kCurrentHour); // the 09:00 hour is dropped
    const ForecastPoint& p = forecast.points.front();
    // Chance and cloud cover turn into percentages, 0.4 into 40 and 0.75 into 75, while humidity
    // remains a fraction.
    EXPECT_DOUBLE_EQ(*p.rainChance, 40);
    EXPECT_DOUBLE_EQ(*p.cloudPercent, 75);
    EXPECT_DOUBLE_EQ(*p.humidity, 0.6);
    EXPECT_FALSE(p.gustKph);
    EXPECT_FALSE(p.clearSkyUV);
    EXPECT_EQ(p.condition, "sleet");
    EXPECT_EQ(forecast.providerAttribution->darkMarkURL, "https://weather.example/dark.png");
}

TEST(NativeWeatherKit, OnlyACurrentForecastIsAccepted)
{
    struct Case {
        double issuedFromFetch; // seconds; T is 10:37:05
        double expiresFromFetch;
        bool accepted;
    };
    // An issue time may lie 299 seconds ahead of the fetch but not 301, and 10,799 seconds behind
    // it but not 10,800, which is three hours. The last case expires exactly at the fetch and is
    // already too old.
    for (const Case c : { Case { 299, 60, true }, Case { 301, 60, false }, Case { -10'799, 60, true },
             Case { -10'800, 60, false }, Case { 0, 0, false } }) {
        // A new clock for each case, since the fake advances it; a shared one would drift away
        // from the fixed fetch time below.
        ManualClock clock(utc(2026, 3, 4, 10, 37));
        FakeWeatherKit service(clock);
        const Date fetched = utc(2026, 3, 4, 10, 37, 5);
        service.answer.issuedAt = fetched + Seconds(c.issuedFromFetch);
        service.answer.expirationDate = fetched + Seconds(c.expiresFromFetch);
        service.answer.hours = { hour(kCurrentHour) };
        if (c.accepted)
            EXPECT_NO_THROW(NativeWeatherKit::forecast(kOslo, service, clock)) << c.issuedFromFetch;
        else
            expectSentence([&] { NativeWeatherKit::forecast(kOslo, service, clock); }, NativeWeatherKit::kUnavailable);
    }

    ManualClock clock(utc(2026, 3, 4, 10, 37));
    FakeWeatherKit service(clock);
    service.answer.issuedAt = kCurrentHour;
    service.answer.expirationDate = utc(2026, 3, 4, 12);
    // The times are current but the only hour is already over. Once it is dropped nothing is left,
    // and that counts as unavailable.
    service.answer.hours = { hour(kCurrentHour - Seconds(3600)) };
    expectSentence([&] { NativeWeatherKit::forecast(kOslo, service, clock); }, NativeWeatherKit::kUnavailable);
    expectSentence(
        [&] {
            // Longitude 200 is out of range. It gets an error of its own, so a bad place can be
            // told from a service without a forecast.
            NativeWeatherKit::forecast(Place { "", 0, 200 }, service, clock);
        },
        "Response changed or could not be read (WeatherKit location).");

    UnavailableWeatherKitService standIn;
    expectSentence([&] { NativeWeatherKit::forecast(kOslo, standIn, clock); }, NativeWeatherKit::kUnavailable);
}

TEST(NativeWeatherKit, ConditionWords)
{
    // Several conditions share a word: hot and frigid describe temperature, not sky, and both read
    // "clear". Blowing dust reads "fog", and a hurricane "rainandthunder".
    const std::vector<std::pair<C, const char*>> words { { C::hot, "clear" }, { C::frigid, "clear" },
        { C::mostlyClear, "fair" }, { C::mostlyCloudy, "partlycloudy" }, { C::blowingDust, "fog" },
        { C::breezy, "windy" }, { C::sunShowers, "lightrain" }, { C::freezingRain, "rain" },
        { C::heavyRain, "heavyrain" }, { C::hurricane, "rainandthunder" }, { C::hail, "sleet" },
        { C::blizzard, "snow" } };
    for (const auto& [condition, word] : words)
        EXPECT_EQ(NativeWeatherKit::conditionWord(condition), word);
    // A number that matches no handled condition gives "Unknown", the same word the JSON parsers
    // use when a condition is missing.
    EXPECT_EQ(NativeWeatherKit::conditionWord(static_cast<C>(999)), "Unknown");
}
