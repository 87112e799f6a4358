/*
 * Checks how NWS answers become forecast points and alerts, and which addresses are requested.
 * Recorded answers cover complete responses; period and feature start from an accepted object and
 * overlay the fields a case changes, so the outcome can be put down to those fields. Hours go
 * through nws or, singly, nwsPeriod, while nwsAlerts filters its features against the time passed
 * in. The hourly address is read from the points answer, so the points request has to come first.
 */
#include <gtest/gtest.h>

#include <set>

#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherRequests.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// The same instant as the 16:00-05:00 start in period, and between the effective and expiry times
// in feature, so an unchanged feature counts as current.
const Date kNWSFetched = utc(2026, 2, 6, 21);
const std::string kHost = "api.weather.gov";

json period(json values)
{
    json p { { "startTime", "2026-02-06T16:00:00-05:00" }, { "temperature", 10 }, { "temperatureUnit", "C" } };
    // Replaces top-level keys whole. A null given by a case overwrites the default and stays in
    // the object as null, which is how the tests blank a field.
    p.update(values);
    return p;
}

// The id is a separate parameter because it sits beside "properties", not in it. The parser takes
// the alert's link from it.
json feature(json properties, json id = "https://api.weather.gov/alerts/1")
{
    json p { { "status", "Actual" }, { "headline", "Flood Watch" }, { "effective", "2026-02-06T10:00:00Z" },
        { "expires", "2026-02-07T10:00:00Z" } };
    p.update(properties);
    return { { "id", std::move(id) }, { "properties", std::move(p) } };
}

std::vector<PublicWeatherAlert> alerts(std::vector<json> features, Date now = kNWSFetched)
{
    return WeatherParser::nwsAlerts(json { { "features", std::move(features) } }.dump(), now);
}

} // namespace

TEST(NWSParser, RealHourlyAnswers)
{
    const auto forecast = WeatherParser::nws(testData("nws_hourly_washington.json"), kNWSFetched);
    EXPECT_EQ(forecast.source, WeatherSource::nws);
    EXPECT_FALSE(forecast.issuedAt);
    ASSERT_EQ(forecast.points.size(), 156U);
    const ForecastPoint& first = forecast.points[0];
    EXPECT_EQ(first.time, utc(2026, 2, 6, 21));
    EXPECT_EQ(first.temperature, 1);
    EXPECT_EQ(first.windKph, 4);
    EXPECT_EQ(first.rainChance, 71);
    EXPECT_EQ(first.condition, "Light Snow Likely");
    EXPECT_FALSE(first.humidity); // NWS hours carry no other fields

    // This answer is in Fahrenheit: 78 becomes (78 - 32) × 5 / 9, about 25.56 °C. It also yields
    // an issue time, which the first answer does not; its absence is no error.
    const auto us = WeatherParser::nws(testData("nws_hourly_us_units.json"), kNWSFetched);
    EXPECT_EQ(us.issuedAt, utc(2019, 10, 14, 23, 16, 24));
    ASSERT_EQ(us.points.size(), 2U);
    EXPECT_NEAR(us.points[0].temperature, (78 - 32) * 5.0 / 9, 1e-9);
    EXPECT_EQ(us.points[0].windKph, 0);
}

TEST(NWSParser, TemperatureAndWind)
{
    // The unit decides: 68 F is (68 - 32) × 5 / 9 = 20 °C, while 68 C is kept as it is.
    EXPECT_DOUBLE_EQ(
        WeatherParser::nwsPeriod(period({ { "temperature", 68 }, { "temperatureUnit", "F" } }))->temperature, 20);
    EXPECT_DOUBLE_EQ(
        WeatherParser::nwsPeriod(period({ { "temperature", 68 }, { "temperatureUnit", "C" } }))->temperature, 68);

    // A range gives its midpoint, so "10 to 15 mph" is 12.5 × 1.609344 = 20.1168 km/h; km/h is not
    // converted. Three numbers give 10, the middle one, not their mean of about 11.67. Text
    // without a readable number, malformed numbers and null give no wind.
    const std::vector<std::pair<json, std::optional<double>>> winds {
        { "10 to 15 mph", 12.5 * 1.609344 },
        { "5 mph", 5 * 1.609344 },
        { "15 km/h", 15 },
        { "5 to 10 to 20 km/h", 10 },
        { "", std::nullopt },
        { "calm", std::nullopt },
        { ". and 1.2.3 km/h", std::nullopt },
        { nullptr, std::nullopt },
    };
    for (const auto& [wind, expected] : winds) {
        const auto point = WeatherParser::nwsPeriod(period({ { "windSpeed", wind } }));
        // Unreadable wind must not cost the hour: the point has to exist whatever the text was.
        ASSERT_TRUE(point);
        // The fallback of -1 makes a missing wind fail the comparison instead of dereferencing an
        // empty optional.
        if (expected)
            EXPECT_NEAR(point->windKph.value_or(-1), *expected, 1e-9) << wind;
        else
            EXPECT_FALSE(point->windKph) << wind;
    }

    // A null chance means unknown and stays empty; the 0 below is a forecast of no rain and is
    // kept.
    EXPECT_FALSE(
        WeatherParser::nwsPeriod(period({ { "probabilityOfPrecipitation", { { "value", nullptr } } } }))->rainChance);
    EXPECT_EQ(
        WeatherParser::nwsPeriod(period({ { "probabilityOfPrecipitation", { { "value", 0 } } } }))->rainChance, 0);
    EXPECT_EQ(WeatherParser::nwsPeriod(period(json::object()))->condition, "Unknown");
    // An hour without a temperature is refused, in contrast to the missing fields above.
    EXPECT_FALSE(WeatherParser::nwsPeriod(period({ { "temperature", nullptr } })));
}

TEST(NWSParser, HourlyErrors)
{
    // The last case has a proper list whose one hour cannot be used, so the error is an empty
    // forecast, not missing periods.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "[]", "weather JSON" },
        { R"({"properties":{}})", "NWS periods" },
        { R"({"properties":{"periods":[{"startTime":null}]}})", "NWS forecast empty" },
    };
    for (const auto& [text, detail] : cases)
        expectSentence(
            [&] { WeatherParser::nws(text, kNWSFetched); }, "Response changed or could not be read (" + detail + ").");
    expectSentence([] { WeatherParser::nwsAlerts(R"({"features":{}})", kNWSFetched); },
        "Response changed or could not be read (NWS alerts).");
}

TEST(NWSParser, RealAlerts)
{
    // The time passed in matters: these recorded alerts expire later that day, and with a
    // present-day time they would be filtered out.
    const auto read = WeatherParser::nwsAlerts(testData("nws_alerts_2features.json"), utc(2019, 12, 21));
    ASSERT_EQ(read.size(), 2U);
    EXPECT_EQ(read[0].severity, "severe");
    EXPECT_EQ(read[0].url, "https://api.weather.gov/alerts/NWS-IDP-PROD-3965873-3369046");
    EXPECT_EQ(read[0].expires, utc(2019, 12, 21, 13, 30));
    // The blank line separates the description from the instruction.
    EXPECT_NE(read[0].summary.find("\n\n"), std::string::npos);
    EXPECT_NE(read[0].id, read[1].id);
    EXPECT_TRUE(canonicalUUID(read[0].id));

    // Expiry is exclusive: at 13:30, the very moment the first alert ends, it no longer counts,
    // and nothing is left of the two.
    EXPECT_TRUE(WeatherParser::nwsAlerts(testData("nws_alerts_2features.json"), utc(2019, 12, 21, 13, 30)).empty());
    EXPECT_TRUE(WeatherParser::nwsAlerts(testData("nws_alerts_empty.json"), kNWSFetched).empty());
}

TEST(NWSParser, AlertRules)
{
    // Each of these alone drops the alert: a status other than Actual, no headline with no event
    // to replace it, and an effective time that cannot be read.
    EXPECT_TRUE(alerts({ feature({ { "status", "Test" } }) }).empty());
    EXPECT_TRUE(alerts({ feature({ { "headline", nullptr } }) }).empty());
    EXPECT_TRUE(alerts({ feature({ { "effective", "soon" } }) }).empty());
    EXPECT_TRUE(alerts({ feature(json::object()) }, utc(2026, 2, 7, 10)).empty()); // expiring exactly now

    // These differ in detail but are all kept. The event stands in for a missing headline, and
    // severity is lower-cased, or "minor" if absent. An empty instruction still adds the blank
    // line, whereas a missing one does not. The link survives only with https and the service's
    // own host; otherwise the alert stays without it.
    const auto read = alerts({
        feature({ { "headline", nullptr }, { "event", "Wind Advisory" }, { "description", "Gusts." } }),
        feature({ { "description", "Gusts." }, { "instruction", "" }, { "severity", "Severe" } }),
        feature({ { "instruction", "Stay in." } }, "http://api.weather.gov/alerts/1"),
        feature(json::object(), "https://example.com/alerts/1"),
    });
    ASSERT_EQ(read.size(), 4U);
    EXPECT_EQ(read[0].title, "Wind Advisory");
    EXPECT_EQ(read[0].summary, "Gusts.");
    EXPECT_EQ(read[0].severity, "minor");
    EXPECT_EQ(read[0].url, "https://api.weather.gov/alerts/1");
    EXPECT_EQ(read[1].summary, "Gusts.\n\n");
    EXPECT_EQ(read[1].severity, "severe");
    EXPECT_EQ(read[2].summary, "Stay in.");
    EXPECT_FALSE(read[2].url);
    EXPECT_FALSE(read[3].url);
    EXPECT_EQ(read[3].summary, "");
    // The heading is the service's text, shown on one line with its controls visible.
    const auto hostile = alerts({ feature({ { "headline", "Flood\nWatch\x1B[5m\xE2\x80\xAE" } }) });
    ASSERT_EQ(hostile.size(), 1U);
    // The line break and the escape become visible symbols, and the direction override is spelled
    // out. "[5m" is ordinary text once its escape is replaced, so it stays.
    EXPECT_EQ(hostile[0].title, "Flood\xE2\x90\x8AWatch\xE2\x90\x9B[5m<U+202E>");

    // Identical features get different ids, within one call and between calls: 2 calls × 2 alerts
    // = 4. An id therefore cannot be used to recognise the same alert in a later answer.
    std::set<std::string> ids;
    for (int i = 0; i < 2; ++i) {
        for (const auto& alert : alerts({ feature(json::object()), feature(json::object()) }))
            ids.insert(alert.id);
    }
    EXPECT_EQ(ids.size(), 4U);
}

TEST(NWSParser, RegionAndRequests)
{
    // The edges belong to the region: latitude 18 to 72, longitude -180 to -60. A hundredth of a
    // degree beyond is outside.
    EXPECT_TRUE(WeatherRequests::isInNWSRegion(18, -180));
    EXPECT_TRUE(WeatherRequests::isInNWSRegion(72, -60));
    EXPECT_FALSE(WeatherRequests::isInNWSRegion(17.99, -100));
    EXPECT_FALSE(WeatherRequests::isInNWSRegion(40, -59.99));

    EXPECT_EQ(WeatherRequests::nwsPointsURL(38.8894, -77.0352), "https://api.weather.gov/points/38.8894,-77.0352");
    EXPECT_EQ(WeatherRequests::nwsAlertsURL(38.8894, -77.0352),
        "https://api.weather.gov/alerts?active=true&point=38.8894,-77.0352");
    EXPECT_EQ(WeatherRequests::nwsHourlyURL(testData("nws_points_washington.json")),
        "https://api.weather.gov/gridpoints/LWX/97,71/forecast/hourly");

    // This host merely begins with the right name, so a prefix comparison would accept it. A wrong
    // host, a wrong JSON type and a missing field all give the same sentence.
    const std::string elsewhere = R"({"properties":{"forecastHourly":"https://api.weather.gov.example.com/x"}})";
    for (const std::string& body : { elsewhere, std::string("[]"), std::string(R"({"properties":{}})") })
        expectSentence([&] { WeatherRequests::nwsHourlyURL(body); }, "NWS does not cover this location.");
    EXPECT_THROW(WeatherRequests::nwsHourlyURL("not json"), json::parse_error);
}
