/*
 * Pins down the stored JSON form of forecasts, alerts, air quality and airport observations, and
 * the wording that describes how far sources agree. Most tests start from one fully populated
 * forecast, change either the record or its JSON, and decode it again. Together they separate what
 * may be absent or null from what must be present, where one bad member fails the whole document.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/UUID.h"

#include "WeatherCore/AirportObservation.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// Fills nested records as well as plain members, so that a member lost in writing or reading shows
// up as an inequality in the round trip. The initialisers are positional: reordering members of
// these structs would shift the values here.
SourceForecast fullForecast()
{
    ForecastPoint point { utc(2026, 5, 1, 12), 14.5, 12.0, 40, 0.3, "partlycloudy_day", 13.0, 0.55, 1013.2, 6.1, 270,
        30, 75, 4.2 };
    PublicWeatherAlert alert { PublicWeatherAlert::newID(), "Wind Advisory", "Strong winds.", "minor",
        utc(2026, 5, 1, 10), utc(2026, 5, 2), "https://alerts.example.org/1" };
    AirQualityReading air { utc(2026, 5, 1, 11, 55), utc(2026, 5, 1, 11), 2, 3, std::nullopt, std::nullopt,
        ProviderUSAirQualityIndex { "open-meteo", 42, "GMT", 52.5, 13.4 }, 8.5, 12, 200, 60, 14, 2 };
    return SourceForecast { WeatherSource::openMeteo, utc(2026, 5, 1, 11, 50), utc(2026, 5, 1, 6), "Berlin", 1520.5,
        { point }, "10384", std::vector { alert }, "Hourly best match.", utc(2026, 5, 3),
        WeatherProviderAttribution { "Open-Meteo", "https://open-meteo.com/", std::nullopt, "https://m/l.png" }, air };
}

SourceForecast decode(const json& document)
{
    return document.get<SourceForecast>();
}

} // namespace

TEST(ForecastRecords, FullForecastRoundTripsThroughText)
{
    // Goes through dumped text rather than just the JSON object, so number formatting is covered
    // too.
    const auto forecast = fullForecast();
    const auto text = json(forecast).dump();
    EXPECT_EQ(decode(json::parse(text)), forecast);
}

TEST(ForecastRecords, StoredFormUsesReferenceSecondsAndFractions)
{
    // Stored times count seconds from the reference date, so this one must be written as plain 30.
    // Humidity stays a fraction, 0.55, not 55 percent.
    ForecastPoint point { dateFromReferenceSeconds(30), 1.0 };
    point.humidity = 0.55;
    const json stored = point;
    EXPECT_EQ(stored["time"], 30);
    EXPECT_EQ(stored["humidity"].get<double>(), 0.55);
    // Unset optionals are left out instead of being written as null.
    EXPECT_EQ(stored.dump().find("null"), std::string::npos);
    EXPECT_FALSE(stored.contains("windKph"));
}

TEST(ForecastRecords, AbsentAlertsStayAbsentAndEmptyAlertsStayEmpty)
{
    auto forecast = fullForecast();
    // No list and an empty list are different states, and the stored form has to keep them apart.
    forecast.alerts.reset();
    EXPECT_FALSE(decode(json(forecast)).alerts.has_value());
    forecast.alerts = std::vector<PublicWeatherAlert> {};
    const auto back = decode(json(forecast));
    ASSERT_TRUE(back.alerts.has_value());
    EXPECT_TRUE(back.alerts->empty());
}

TEST(ForecastRecords, NullReadsAsAbsentAndIsNotWrittenBack)
{
    json stored = json(fullForecast());
    // An explicit null is accepted for an optional member and reads like a missing one. Unknown
    // members are ignored, and neither survives being written again.
    stored["points"][0]["windKph"] = nullptr;
    stored["coverage"] = nullptr;
    stored["unknownMember"] = "ignored";
    const auto back = decode(stored);
    EXPECT_FALSE(back.points[0].windKph);
    EXPECT_FALSE(back.coverage);
    const json rewritten = back;
    EXPECT_FALSE(rewritten["points"][0].contains("windKph"));
    EXPECT_FALSE(rewritten.contains("unknownMember"));
}

TEST(ForecastRecords, NonFiniteValuesAreNotStored)
{
    auto forecast = fullForecast();
    // Temperature is required, so a point whose temperature is NaN can't be stored without it and
    // the whole point is dropped. The non-finite optionals set below lose just their own value.
    forecast.points.push_back(ForecastPoint { utc(2026, 5, 1, 13), std::nan("") });
    forecast.points[0].windKph = std::numeric_limits<double>::infinity();
    forecast.stationDistanceMetres = std::nan("");
    forecast.airQuality->pm25 = std::nan("");
    const json stored = forecast;
    // Runs on the JSON object before any text is made, because dumping a NaN would turn it into
    // null and hide the problem.
    EXPECT_NO_THROW(requireFiniteNumbers(stored));
    const auto back = decode(stored);
    // Two points went in and the one with the NaN temperature is gone.
    EXPECT_EQ(back.points.size(), 1U);
    EXPECT_FALSE(back.points[0].windKph);
    EXPECT_FALSE(back.stationDistanceMetres);
    EXPECT_FALSE(back.airQuality->pm25);
}

TEST(ForecastRecords, EmptyPointsReadAsNoHours)
{
    // An empty array is a valid forecast without hours; a missing points member is an error, as
    // the strict cases show.
    json stored = json(fullForecast());
    stored["points"] = json::array();
    EXPECT_TRUE(decode(stored).points.empty());
}

// Each edit breaks a required member somewhere in the document; the whole forecast must fail.
TEST(ForecastRecords, StrictDecodingFailsTheWholeForecast)
{
    // Optional members appear here too: null or absence is fine for windKph, but text in place of
    // a number is refused. Likewise an alert or attribution may be missing, but once present it
    // must be complete.
    const std::vector<std::pair<const char*, std::function<void(json&)>>> cases {
        { "no points", [](json& j) { j.erase("points"); } },
        { "no source", [](json& j) { j.erase("source"); } },
        { "null fetchedAt", [](json& j) { j["fetchedAt"] = nullptr; } },
        { "capitalised source", [](json& j) { j["source"] = "MetNorway"; } },
        { "unknown source", [](json& j) { j["source"] = "ecmwf"; } },
        { "date as text", [](json& j) { j["fetchedAt"] = "2026-05-01T12:00:00Z"; } },
        { "point without condition", [](json& j) { j["points"][0].erase("condition"); } },
        { "point temperature as text", [](json& j) { j["points"][0]["temperature"] = "14"; } },
        { "optional of wrong kind", [](json& j) { j["points"][0]["windKph"] = "12"; } },
        { "alert without severity", [](json& j) { j["alerts"][0].erase("severity"); } },
        { "alert id not a UUID", [](json& j) { j["alerts"][0]["id"] = "1234"; } },
        { "attribution without legalURL", [](json& j) { j["providerAttribution"].erase("legalURL"); } },
        { "air quality without fetchedAt", [](json& j) { j["airQuality"].erase("fetchedAt"); } },
        { "reported index without timezone",
            [](json& j) { j["airQuality"]["reportedUSAirQuality"].erase("timezone"); } },
        { "points not an array", [](json& j) { j["points"] = json::object(); } },
    };
    for (const auto& [name, edit] : cases) {
        // Each case edits a fresh copy, so one broken member can't mask the next.
        json stored = json(fullForecast());
        edit(stored);
        EXPECT_THROW(decode(stored), json::exception) << name;
    }
}

TEST(ForecastRecords, AlertWithoutUrlReadsWithoutPageAndLowerCaseIdIsCanonicalised)
{
    json stored = json(fullForecast())["alerts"][0];
    stored.erase("url");
    // A lower-case UUID is accepted and read as upper case, so the same alert compares equal
    // whichever way its id was written.
    stored["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const auto alert = stored.get<PublicWeatherAlert>();
    EXPECT_FALSE(alert.url);
    EXPECT_EQ(alert.id, "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST(ForecastRecords, NewAlertIdsAreCanonicalAndDistinct)
{
    const auto a = PublicWeatherAlert::newID();
    EXPECT_EQ(canonicalUUID(a), a);
    // Eight digits, a hyphen, four digits and another hyphen put the version digit at index 14; 4
    // marks a random UUID.
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(a, PublicWeatherAlert::newID());
}

TEST(ForecastRecords, PointEqualityTellsAbsentFromPresentAndNaNFromEverything)
{
    ForecastPoint a { utc(2026, 1, 1), 3 };
    ForecastPoint b = a;
    EXPECT_EQ(a, b);
    // Zero wind is a reading, so it must not equal a missing one.
    b.windKph = 0;
    EXPECT_NE(a, b);
    a.temperature = std::nan("");
    // NaN never equals itself, so a point holding one differs even from its own copy. Code that
    // compares records to detect changes would see a change each time.
    EXPECT_NE(a, a);
}

TEST(ForecastRecords, AirportObservationRequiresItsBooleans)
{
    AirportObservation observation { "EDDB", "Berlin Brandenburg", 52.36, 13.5, 48, 18'000, utc(2026, 5, 1, 11, 50),
        utc(2026, 5, 1, 11, 55), 14, 6, 18.52, std::nullopt, 270, false, 1013, 10, true, "FEW030", std::nullopt,
        "EDDB 011150Z 27010KT 9999 FEW030 14/06 Q1013" };
    EXPECT_EQ(json(observation).get<AirportObservation>(), observation);
    json stored = observation;
    // A missing boolean must fail instead of reading as false, which would claim steady wind.
    stored.erase("variableWind");
    EXPECT_THROW(stored.get<AirportObservation>(), json::exception);
}

TEST(CombinedPointAgreement, FollowsTheSpreadOfTheHour)
{
    struct Case {
        int contributors;
        double low;
        double high;
        std::string_view expected;
    };
    // The spread is high minus low. Exactly 2 degrees is still close and 2.1 is mixed; exactly 5
    // is still mixed and 5.5 differs. A lone source skips the spread, so 40 degrees doesn't matter
    // there, and a NaN bound lands in the widest class.
    const Case cases[] {
        { 1, 0, 40, "Single source" },
        { 3, 10.0, 12.0, "Close agreement" },
        { 3, 10.0, 12.1, "Mixed agreement" },
        { 3, 10.0, 15.0, "Mixed agreement" },
        { 3, 10.0, 15.5, "Sources differ" },
        { 2, 10.0, std::nan(""), "Sources differ" },
    };
    for (const auto& c : cases) {
        CombinedPoint point;
        point.contributors = c.contributors;
        point.low = c.low;
        point.high = c.high;
        EXPECT_EQ(point.agreement(), c.expected) << c.contributors << " " << c.high;
    }
}
