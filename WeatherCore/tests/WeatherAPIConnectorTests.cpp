/*
 * Checks which addresses the WeatherAPI connector takes as its endpoint and how it unwraps the
 * JSON envelope around a forecast. `envelope` builds a body from a time and a payload; a bad one
 * must fail with the error of the layer that refuses it: the JSON library, the envelope check or
 * the forecast parser. Ages are measured against the fixed `kConnectorNow`, so the results do not
 * depend on the real clock.
 */
#include <gtest/gtest.h>

#include "WeatherCore/WeatherAPIConnector.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

const Date kConnectorNow = utc(2021, 8, 27, 23, 10);
constexpr const char* kEnvelope = "Response changed or could not be read (WeatherAPI connector envelope).";

std::string envelope(json upstream, json data = json::parse(testData("weatherapi_1day_aqi.json")))
{
    return json { { "upstreamFetchedAt", std::move(upstream) }, { "data", std::move(data) } }.dump();
}

} // namespace

TEST(WeatherAPIConnector, EndpointMustBeAPlainHTTPSAddress)
{
    for (const char* accepted : { "https://aq.example.org", "https://aq.example.org:8443/v2/weather" })
        EXPECT_EQ(WeatherAPIConnector(accepted).endpoint, accepted);
    for (const char* refused : { "http://aq.example.org/", "https://aq.example.org/?key=1", "https://aq.example.org/#x",
             "https://user@aq.example.org/", "https://user:pw@aq.example.org/", "https:///path", "aq.example.org", "" })
        expectSentence([&] { WeatherAPIConnector { refused }; },
            "Response changed or could not be read (WeatherAPI connector origin).");
}

TEST(WeatherAPIConnector, EnvelopeTimeBecomesTheFetchTime)
{
    // 299 s ahead of `kConnectorNow` is still accepted; the 23:15:01 below, 301 s ahead, is
    // refused.
    const auto forecast = WeatherAPIConnector::parseEnvelope(envelope("2021-08-27T23:14:59Z"), kConnectorNow);
    EXPECT_EQ(forecast.fetchedAt, kConnectorNow + Seconds(299));
    EXPECT_EQ(forecast.points.size(), 24U);
    EXPECT_EQ(forecast.airQuality->fetchedAt, kConnectorNow + Seconds(299));
    // This is 10,799 s old, one second inside the three-hour limit; 20:10:00 below is exactly
    // 10,800 s old and refused.
    EXPECT_NO_THROW(WeatherAPIConnector::validateEnvelope(envelope("2021-08-27T20:10:01.000Z"), kConnectorNow));

    // The number 1630105200 is 23:00 on the same day, so it is refused for its type and not for
    // its age.
    for (const json& upstream : { json("2021-08-27T23:15:01Z"), json("2021-08-27T20:10:00Z"), json("yesterday"),
             json(1630105200), json(nullptr) })
        expectSentence([&] { WeatherAPIConnector::parseEnvelope(envelope(upstream), kConnectorNow); }, kEnvelope);
    for (const json& data : { json(nullptr), json("text"), json(3) })
        expectSentence(
            [&] { WeatherAPIConnector::parseEnvelope(envelope("2021-08-27T23:00:00Z", data), kConnectorNow); },
            kEnvelope);
    // An array passes the envelope check and fails one layer further in, hence the other sentence.
    expectSentence(
        [&] { WeatherAPIConnector::parseEnvelope(envelope("2021-08-27T23:00:00Z", json::array()), kConnectorNow); },
        "Response changed or could not be read (WeatherAPI free forecast).");
    expectSentence([&] { WeatherAPIConnector::parseEnvelope("[]", kConnectorNow); }, kEnvelope);
    EXPECT_THROW(WeatherAPIConnector::parseEnvelope("<html>", kConnectorNow), json::parse_error);
}
