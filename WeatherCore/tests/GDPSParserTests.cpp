/*
 * Tests the three steps of reading GDPS data from a map service: the request address for a single
 * point, the value in the answer, and the run and forecast times in the capabilities XML.
 * feature() builds a valid answer and read() asks for it with matching field, times and place, so
 * each refused case differs from a good answer in one respect. Refusals are compared by their full
 * sentence.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nlohmann/json.hpp>

#include "MeterCore/MeterError.h"
#include "WeatherCore/GDPSParser.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

const Date kTime = utc(2024, 5, 1, 12);
const Date kRun = utc(2024, 5, 1, 0);
const std::string kRefused = invalidSentence("GDPS field, grid, units or forecast time");

// A GetFeatureInfo answer for the temperature layer at 45.5 N 73.6 W.
json feature(json changes = json::object())
{
    json properties = { { "time", "2024-05-01T12:00:00Z" }, { "dim_reference_time", "2024-05-01T00:00:00Z" },
        { "title_en", "Air temperature at 2 m above ground [\u00B0C]" }, { "value", 21.5 } };
    properties.update(changes);
    // Coordinates are longitude first, as in GeoJSON, whereas read() takes latitude first.
    return { { "type", "FeatureCollection" }, { "layer", "GDPS_15km_AirTemp_2m" },
        { "features",
            json::array(
                { { { "type", "Feature" }, { "geometry", { { "type", "Point" }, { "coordinates", { -73.6, 45.5 } } } },
                    { "properties", properties } } }) } };
}

double read(
    const json& document, GDPSField field = GDPSField::temperature, double latitude = 45.5, double longitude = -73.6)
{
    return GDPSParser::value(document.dump(), field, kTime, kRun, latitude, longitude);
}

} // namespace

TEST(GDPSField, RawValuesAndLayers)
{
    EXPECT_EQ(layer(GDPSField::temperature), "GDPS_15km_AirTemp_2m");
    // Each field must survive the trip to its raw value and back, so two fields sharing a raw
    // value would fail here.
    for (const GDPSField field : kAllGDPSFields)
        EXPECT_EQ(gdpsFieldFromRawValue(rawValue(field)), field);
    EXPECT_EQ(rawValue(GDPSField::rain), "Precip-Accum1h");
    // The lookup is case-sensitive.
    EXPECT_FALSE(gdpsFieldFromRawValue("airtemp_2m"));
}

TEST(GDPSParser, RequestURL)
{
    // The box reaches 0.005 degree to each side of the place, latitude first as WMS 1.3.0 wants
    // for EPSG:4326. With 10 x 10 pixels, I=5 and J=5 pick the pixel at the middle.
    EXPECT_EQ(GDPSParser::requestURL(GDPSField::temperature, kTime, kRun, 45.5, -73.6, "geo.weather.gc.ca"),
        "https://geo.weather.gc.ca/geomet?BBOX=45.49500,-73.60500,45.50500,-73.59500&CRS=EPSG:4326"
        "&DIM_REFERENCE_TIME=2024-05-01T00:00:00Z&FEATURE_COUNT=1&HEIGHT=10&I=5&INFO_FORMAT=application/json&J=5"
        "&LAYERS=GDPS_15km_AirTemp_2m&QUERY_LAYERS=GDPS_15km_AirTemp_2m&REQUEST=GetFeatureInfo&SERVICE=WMS"
        "&STYLES=&TIME=2024-05-01T12:00:00Z&VERSION=1.3.0&WIDTH=10");
    // At the pole and the date line the box can't extend past 90 or 180. It is shifted inwards
    // instead of cut, so it still spans 0.01 degree: 89.99 to 90 and 179.99 to 180.
    const std::string polar = GDPSParser::requestURL(GDPSField::cloud, kTime, kRun, 90, 180, "h");
    EXPECT_NE(polar.find("BBOX=89.99000,179.99000,90.00000,180.00000&"), std::string::npos);
}

TEST(GDPSParser, FeatureValue)
{
    EXPECT_EQ(read(feature()), 21.5);
    // The upper temperature bound is inclusive: 70.0 is read, while 70.1 is refused among the
    // cases below.
    EXPECT_EQ(read(feature({ { "value", 70.0 } })), 70.0);
    // A point 0.06 degree away across the date line.
    json across = feature();
    // Plain subtraction of 179.96 and -179.98 gives 359.94 degrees; the distance has to be taken
    // around the circle to come out as 0.06.
    across["features"][0]["geometry"]["coordinates"] = { 179.96, 45.5 };
    EXPECT_EQ(read(across, GDPSField::temperature, 45.5, -179.98), 21.5);
    // Layer, title and value change together, because the answer must match the requested field.
    // The value stays in percent, 64 rather than 0.64.
    json humidity = feature({ { "title_en", "Relative humidity [%]" }, { "value", 64 } });
    humidity["layer"] = "GDPS_15km_RelativeHumidity_2m";
    EXPECT_EQ(read(humidity, GDPSField::humidity), 64);

    struct Case {
        const char* name;
        json document;
    };
    json twoFeatures = feature();
    twoFeatures["features"].push_back(twoFeatures["features"][0]);
    json farAway = feature();
    // 45.58 is 0.08 degree north of the place, beyond the tolerance that the 0.06 degree case
    // above still meets.
    farAway["features"][0]["geometry"]["coordinates"] = { -73.6, 45.58 };
    json line = feature();
    line["features"][0]["geometry"]["type"] = "LineString";
    json otherLayer = feature();
    otherLayer["layer"] = "GDPS_15km_DewPoint_2m";
    json noUnit = humidity;
    noUnit["features"][0]["properties"]["title_en"] = "Relative humidity";
    for (const auto& c : std::vector<Case> { { "70.1", feature({ { "value", 70.1 } }) },
             { "value as text", feature({ { "value", "21.5" } }) }, { "no value", feature({ { "value", nullptr } }) },
             { "other valid time", feature({ { "time", "2024-05-01T13:00:00Z" } }) },
             { "other run", feature({ { "dim_reference_time", "2024-04-30T12:00:00Z" } }) },
             { "two features", twoFeatures }, { "0.08 degree away", farAway }, { "not a point", line },
             { "other layer", otherLayer } }) {
        SCOPED_TRACE(c.name);
        expectSentence([&] { read(c.document); }, kRefused);
    }
    // Kept out of the loop, which reads everything as temperature: there the humidity layer alone
    // would cause the refusal and the missing unit would go untested.
    expectSentence([&] { read(noUnit, GDPSField::humidity); }, kRefused);
    // Text that isn't JSON surfaces as the JSON library's own error, not as a MeterError with a
    // sentence, so a caller has to handle both kinds.
    EXPECT_THROW(GDPSParser::value("<html>", GDPSField::temperature, kTime, kRun, 45.5, -73.6), json::parse_error);
}

TEST(GDPSParser, CapabilitiesMetadata)
{
    // run goes into the default attribute of the reference time dimension, while the element's
    // text stays fixed. Spaces around the layer name check that it is trimmed before comparison.
    const auto document = [](const std::string& run, const std::string& times, const std::string& layerName) {
        return R"(<?xml version="1.0"?><WMS_Capabilities xmlns="http://www.opengis.net/wms"><Capability><Layer>)"
               "<Layer><Name> "
            + layerName + R"( </Name><Dimension name="time" units="ISO8601">)" + times
            + R"(</Dimension><Dimension name="reference_time" units="ISO8601" default=")" + run
            + R"(">2024-05-01T00:00:00Z</Dimension></Layer></Layer></Capability></WMS_Capabilities>)";
    };
    // The empty entry and the word "soon" are skipped, and blanks and line breaks around a time
    // are tolerated, which leaves two times.
    const std::string times = " 2024-05-01T03:00:00Z,, soon ,\n2024-05-01T06:00:00Z ";
    const auto metadata
        = GDPSParser::metadata(document("2024-05-01T00:00:00Z", times, "GDPS_15km_AirTemp_2m"), kRun + Seconds(86'399));
    EXPECT_EQ(metadata.run, kRun);
    EXPECT_EQ(metadata.times, (std::vector<Date> { utc(2024, 5, 1, 3), utc(2024, 5, 1, 6) }));

    const std::string refused = invalidSentence("GDPS run metadata");
    const auto check
        = [&](const std::string& body, Date now) { expectSentence([&] { GDPSParser::metadata(body, now); }, refused); };
    // A run is accepted up to 86,399 seconds old and refused at 86,400, a full day. One second in
    // the future is refused as well.
    check(document("2024-05-01T00:00:00Z", times, "GDPS_15km_AirTemp_2m"), kRun + Seconds(86'400));
    check(document("2024-05-01T00:00:00Z", times, "GDPS_15km_AirTemp_2m"), kRun - Seconds(1));
    // The element's text still holds a valid time, so the refusal shows that the run is taken from
    // the default attribute.
    check(document("yesterday", times, "GDPS_15km_AirTemp_2m"), kRun);
    // Skipping unreadable entries has a limit: when no time is left, the metadata is refused.
    check(document("2024-05-01T00:00:00Z", "never", "GDPS_15km_AirTemp_2m"), kRun);
    check(document("2024-05-01T00:00:00Z", times, "GDPS_15km_DewPoint_2m"), kRun);
    // Broken XML ends in the same sentence as unusable content, unlike broken JSON in the value
    // reader.
    check("<WMS_Capabilities><Name>", kRun);
}
