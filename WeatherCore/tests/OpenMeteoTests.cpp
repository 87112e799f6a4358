/*
 * Pins down how Open-Meteo requests are written and how the two kinds of reply are read. Small
 * builders make JSON bodies around a fixed time of 10:30 UTC, and each test changes one property
 * at a time to find where a value is kept, left empty or refused. Recorded replies cover shapes
 * that the builders do not. Forecast parsing skips hours it cannot use, while air-quality parsing
 * refuses the whole reply when its time, place or index is out of bounds.
 */
#include <gtest/gtest.h>

#include "WeatherCore/OpenMeteo.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

const Date kNow = utc(2026, 3, 4, 10, 30);
// The start of the hour that holds kNow, in Unix seconds, so a reading at kHour is 30 minutes old.
const double kHour = unixSeconds(utc(2026, 3, 4, 10));
const Place kBerlin { "Berlin", 52.52, 13.40 };
constexpr const char* kResponse = "Response changed or could not be read (Open-Meteo air-quality response).";
constexpr const char* kOutdated = "Open-Meteo air quality is outdated. It will retry automatically.";

std::string forecastBody(json hourly)
{
    return json { { "hourly", std::move(hourly) } }.dump();
}

// Builds a valid reply near kBerlin, then lets the entries of current replace or extend the
// defaults: { "us_aqi", 42.5 } replaces 42, and an empty object changes nothing. Each caller
// therefore states just the field under test.
json airQuality(json current, double latitude = 52.5, double longitude = 13.4)
{
    json base { { "time", kHour }, { "us_aqi", 42 } };
    base.update(current);
    return { { "latitude", latitude }, { "longitude", longitude }, { "current", base } };
}

} // namespace

TEST(OpenMeteo, RequestAddresses)
{
    EXPECT_EQ(OpenMeteo::forecastURL(52.520008, 13.404954),
        "https://api.open-meteo.com/v1/"
        "forecast?latitude=52.52&longitude=13.40&hourly=temperature_2m,apparent_temperature,"
        "precipitation_probability,precipitation,weather_code,wind_speed_10m,wind_gusts_10m,wind_direction_10m,"
        "relative_humidity_2m,dew_point_2m,pressure_msl,cloud_cover&forecast_days=7&timeformat=unixtime&timezone=GMT"
        "&wind_speed_unit=kmh");
    // A small negative latitude rounds to -0.00 and keeps its sign, so the address must match that
    // text exactly.
    EXPECT_EQ(OpenMeteo::airQualityURL(-0.004, 13.404954),
        "https://air-quality-api.open-meteo.com/v1/"
        "air-quality?latitude=-0.00&longitude=13.40&current=us_aqi,pm2_5,pm10,"
        "carbon_monoxide,ozone,nitrogen_dioxide,sulphur_dioxide&timeformat=unixtime&timezone=GMT");
}

TEST(OpenMeteo, RealForecastReadsTheCurrentKeysOnly)
{
    const Date now = dateFromUnixSeconds(1770418800 + 600);
    const auto forecast = OpenMeteo::parseForecast(testData("openmeteo_forecast_legacy_keys.json"), now, now);
    EXPECT_EQ(forecast.source, WeatherSource::openMeteo);
    // Seven forecast days of 24 hours make 168 points. A field that cannot be read leaves its own
    // value empty and does not drop the hour.
    ASSERT_EQ(forecast.points.size(), 168U);
    EXPECT_EQ(forecast.points[0].time, dateFromUnixSeconds(1770418800));
    EXPECT_FALSE(forecast.points[0].windKph); // "windspeed_10m" is not the key asked for
    EXPECT_EQ(forecast.points[0].condition, "Unknown");
    EXPECT_EQ(forecast.providerAttribution->name, "Open-Meteo");
    EXPECT_EQ(forecast.coverage, "Open-Meteo best match of national weather models. Model run time is not supplied.");
}

TEST(OpenMeteo, ForecastWindowFieldsAndSeries)
{
    // In order: 09:00, before the current hour; 10:00; 11:00 as text; 12:00 as text with a leading
    // space, which is not read as a time; 240 hours ahead, the last hour kept; and 241 hours
    // ahead. The cast to long keeps std::to_string from writing decimals.
    const json times { kHour - 3600, kHour, std::to_string(long(kHour) + 3600),
        " " + std::to_string(long(kHour) + 7200), kHour + 864'000, kHour + 867'600 };
    // Series are matched to times by their original index, even after hours are dropped. points[1]
    // comes from index 2, so it meets humidity 101, which is out of range, and weather code 4,
    // which has no name. points[0] comes from index 1, where 2.7 counts as code 2.
    const json hourly { { "time", times }, { "temperature_2m", { 1, 2, 3, 4, 5, 6 } },
        { "relative_humidity_2m", { 55, 55, 101 } }, { "weather_code", { 0, 2.7, 4, 100, nullptr, 1 } },
        { "cloud_cover", { 1, 2 } } };
    const auto points = OpenMeteo::parseForecast(forecastBody(hourly), kNow, kNow).points;
    ASSERT_EQ(points.size(), 3U); // 10:00, 11:00 (a text time) and 240 hours after 10:00
    EXPECT_EQ(points[0].temperature, 2);
    EXPECT_EQ(points[0].humidity, 0.55);
    EXPECT_EQ(points[0].condition, "Partly cloudy");
    EXPECT_EQ(points[0].cloudPercent, 2);
    EXPECT_EQ(points[1].time, dateFromUnixSeconds(kHour + 3600));
    EXPECT_FALSE(points[1].humidity);
    EXPECT_EQ(points[1].condition, "Unknown");
    EXPECT_FALSE(points[1].cloudPercent); // past the end of a shorter series
    EXPECT_EQ(points[2].temperature, 5);

    // Temperature is the one series here whose absence removes the hour: the second time has no
    // temperature and gives no point, while a missing cloud value above merely stayed empty.
    const json shortTemperature { { "time", { kHour, kHour + 3600 } }, { "temperature_2m", { 1 } } };
    EXPECT_EQ(OpenMeteo::parseForecast(forecastBody(shortTemperature), kNow, kNow).points.size(), 1U);

    EXPECT_EQ(OpenMeteo::condition(0), "Clear");
    EXPECT_EQ(OpenMeteo::condition(82), "Heavy rain");
    EXPECT_EQ(OpenMeteo::condition(-1), "Unknown");
}

TEST(OpenMeteo, ForecastErrors)
{
    // The two details tell apart a body without a usable list of times and one whose times are
    // read but whose points fail, through a repeated hour or a temperature of 66.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "[]", "Open-Meteo hourly" },
        { R"({"hourly":{"time":[]}})", "Open-Meteo hourly" },
        { R"({"hourly":{"time":{}}})", "Open-Meteo hourly" },
        { forecastBody({ { "time", { kHour, kHour } }, { "temperature_2m", { 1, 2 } } }), "Open-Meteo hourly points" },
        { forecastBody({ { "time", { kHour } }, { "temperature_2m", { 66 } } }), "Open-Meteo hourly points" },
    };
    for (const auto& [body, detail] : cases)
        expectSentence([&] { OpenMeteo::parseForecast(body, kNow, kNow); },
            "Response changed or could not be read (" + detail + ").");
    // Text that is not JSON leaves the parser as the JSON library's own exception, not as a
    // sentence for the user, so a caller has to expect both.
    EXPECT_THROW(OpenMeteo::parseForecast("", kNow, kNow), json::parse_error);
}

TEST(OpenMeteo, AirQualityReading)
{
    // The index is rounded to the nearest whole number with halves going up: 42.5 gives 43 and
    // 42.49 gives 42. A concentration sent as text is still read as a number.
    const auto reading
        = OpenMeteo::parseAirQuality(airQuality({ { "us_aqi", 42.5 }, { "pm2_5", "12.5" } }).dump(), kBerlin, kNow);
    ASSERT_TRUE(reading.reportedUSAirQuality);
    EXPECT_EQ(reading.reportedUSAirQuality->value, 43);
    EXPECT_EQ(reading.reportedUSAirQuality->source, "open-meteo");
    EXPECT_EQ(reading.reportedUSAirQuality->timezone, "GMT");
    EXPECT_EQ(reading.pm25, 12.5);
    EXPECT_FALSE(reading.pm10);
    EXPECT_EQ(reading.validAt, dateFromUnixSeconds(kHour));
    EXPECT_EQ(reading.fetchedAt, kNow);
    EXPECT_EQ(OpenMeteo::parseAirQuality(airQuality({ { "us_aqi", 42.49 } }).dump(), kBerlin, kNow)
                  .reportedUSAirQuality->value,
        42);
    EXPECT_EQ(
        OpenMeteo::parseAirQuality(airQuality({ { "us_aqi", 500 } }).dump(), kBerlin, kNow).reportedUSAirQuality->value,
        500);

    // The two longitudes lie 0.3 degrees apart across the date line, though plain subtraction
    // gives 359.7. The distance check must wrap around, or places near the line would lose their
    // readings.
    const Place dateLine { "", 10, -179.9 };
    EXPECT_NO_THROW(OpenMeteo::parseAirQuality(airQuality(json::object(), 10, 179.8).dump(), dateLine, kNow));
    // Exactly two hours old is still accepted; one second more is outdated, as the loop below
    // shows.
    EXPECT_NO_THROW(
        OpenMeteo::parseAirQuality(airQuality({ { "time", unixSeconds(kNow) - 7200 } }).dump(), kBerlin, kNow));

    // 500.1 is refused although it would round to 500, so the range is checked before rounding.
    // Latitude 53.1 is 0.58 degrees from kBerlin and longitude 14 is 0.6 degrees away, both too
    // far for the reply to count as this place.
    for (const json& body :
        { airQuality({ { "us_aqi", 500.1 } }), airQuality({ { "time", "12:00" } }), airQuality(json::object(), 53.1),
            airQuality(json::object(), 52.5, 14), json::array(), json { { "current", 1 } } })
        expectSentence([&] { OpenMeteo::parseAirQuality(body.dump(), kBerlin, kNow); }, kResponse);
    expectSentence(
        [] { OpenMeteo::parseAirQuality(testData("openmeteo_air_quality_iso_time.json"), kBerlin, kNow); }, kResponse);
    // A reading from the future, even by one second, gets the same sentence as one that is too
    // old.
    for (const double time : { unixSeconds(kNow) - 7201, unixSeconds(kNow) + 1 })
        expectSentence(
            [&] {
                OpenMeteo::parseAirQuality(airQuality({ { "time", time } }).dump(), kBerlin, kNow);
            },
            kOutdated);

    // JSON allows trailing spaces, so padding changes the size and nothing else. A body of exactly
    // kAirQualityBodyLimit bytes passes and one more byte fails.
    std::string padded = airQuality(json::object()).dump();
    padded.append(OpenMeteo::kAirQualityBodyLimit - padded.size(), ' ');
    EXPECT_NO_THROW(OpenMeteo::parseAirQuality(padded, kBerlin, kNow));
    expectSentence([&] { OpenMeteo::parseAirQuality(padded + " ", kBerlin, kNow); }, kResponse);
}
