/*
 * Checks three air-quality parsers against one valid answer each, built by openWeather(), cams()
 * and metro(). A test takes a fresh answer, changes a member or the clock, and expects either a
 * reading or an exact error sentence. The sentences separate an answer that cannot be read from
 * one that is merely outdated, so a change in a parser's order of checks can show up here as the
 * wrong sentence. The clock is always a fixed date passed in, which keeps the age limits exact.
 */
#include <gtest/gtest.h>

#include "WeatherCore/AirQualityParsers.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// Builds the full sentence around the part that differs, so a test names just the detail it
// expects.
std::string invalid(const std::string& detail)
{
    return "Response changed or could not be read (" + detail + ").";
}

// OpenWeather's answer inside the connector envelope.
const Date kLondonNow = dateFromUnixSeconds(1611597600 + 1200);
// The default argument is evaluated anew at each call, so a test may edit its answer without
// touching another's. The fetch time, 18:15, lies between the data's hour, 18:00, and kLondonNow,
// 18:20.
json openWeather(json data = json::parse(testData("openweather_air_pollution_london.json")))
{
    return { { "upstreamFetchedAt", "2021-01-25T18:15:00Z" }, { "data", std::move(data) } };
}

// CAMS: 2026-03-01 12:30 UTC, the 12:00 run, and 24 hours of history for the Berlin cell.
const Date kCamsNow = dateFromUnixSeconds(1'772'368'200);
const Place kBerlin { "Berlin", 52.52, 13.405 };
// The loop counts down so that the list runs from oldest to newest: k = 23 gives 12:00 on the day
// before, k = 0 gives 11:00, one hour before the run. The run became available at 12:30, exactly
// kCamsNow, so the valid answer already sits on that bound.
json cams()
{
    constexpr double run = 1'772'366'400;
    json list = json::array();
    for (int k = 23; k >= 0; --k)
        list.push_back({ { "dt", run - 3600 - k * 3600.0 },
            { "components",
                { { "pm2_5", 12 }, { "pm10", 20 }, { "co", 300 }, { "o3", 60 }, { "no2", 20 }, { "so2", 5 } } } });
    return { { "source", "cams_global" }, { "license", "CC-BY-4.0" }, { "upstreamFetchedAt", "2026-03-01T12:20:00Z" },
        { "model",
            { { "temporal_resolution_seconds", 3600 }, { "update_interval_seconds", 43200 },
                { "chunk_time_length", 26 }, { "last_run_initialisation_time", run },
                { "last_run_availability_time", run + 1800 }, { "last_run_modification_time", run + 1800 },
                { "data_end_time", run + 5 * 86'400 } } },
        { "data", { { "coord", { { "lat", 52.4 }, { "lon", 13.6 } } }, { "list", list } } } };
}

// WeatherMetro at 2026-03-01 12:30 UTC.
const Date kMetroNow = utc(2026, 3, 1, 12, 30);
// The text "12" for pm10 is deliberate: the answer as a whole must be accepted while that one
// value is left out.
json metro()
{
    return { { "source", "weathermetro" }, { "scale", "US-AQI-0-500" }, { "upstreamFetchedAt", "2026-03-01T12:20:00Z" },
        { "validAt", "2026-03-01T12:00:00Z" }, { "usAQI", 42.0 }, { "timezone", "Europe/Berlin" },
        { "requested", { { "lat", 52.52 }, { "lon", 13.405 } } }, { "grid", { { "lat", 52.5 }, { "lon", 13.4 } } },
        { "pollutants", { { "pm2_5", 9.5 }, { "ozone", 61 }, { "pm10", "12" } } } };
}

} // namespace

TEST(OpenWeatherAirQualityParser, RealAnswerInTheEnvelope)
{
    const auto reading = OpenWeatherAirQualityParser::parse(openWeather().dump(), kLondonNow);
    EXPECT_EQ(reading.openWeatherIndex, 1);
    EXPECT_EQ(reading.validAt, dateFromUnixSeconds(1611597600));
    EXPECT_EQ(reading.fetchedAt, utc(2021, 1, 25, 18, 15));
    EXPECT_EQ(reading.pm25, 3.15);
    EXPECT_EQ(reading.no2, 35.99);
    // The service's own index must not be passed off as a US index, so the three US members stay
    // empty.
    EXPECT_FALSE(reading.usAQI || reading.epaCategory || reading.reportedUSAirQuality);
}

TEST(OpenWeatherAirQualityParser, Rules)
{
    // Edits the single list entry of a fresh answer, so the cases cannot affect one another.
    const auto with = [](const std::function<void(json&)>& edit) {
        json body = openWeather();
        edit(body["data"]["list"][0]);
        return body.dump();
    };
    // 0 and 6 lie just outside the service's scale of 1 to 5. The others show that a fraction, a
    // text and a boolean are refused, not rounded or converted.
    for (const json& aqi : { json(0), json(6), json(2.5), json("2"), json(true) })
        expectSentence(
            [&] { OpenWeatherAirQualityParser::parse(with([&](json& e) { e["main"]["aqi"] = aqi; }), kLondonNow); },
            invalid("OpenWeather air-quality data"));
    // The second entry is an exact copy, so it is the number of entries that is refused, not their
    // content.
    json twice = openWeather();
    twice["data"]["list"].push_back(twice["data"]["list"][0]);
    expectSentence(
        [&] { OpenWeatherAirQualityParser::parse(twice.dump(), kLondonNow); }, invalid("OpenWeather air-quality data"));
    // Without the envelope's fetch time the answer is refused, even though its data is intact.
    expectSentence(
        [&] {
            OpenWeatherAirQualityParser::parse(json { { "data", openWeather()["data"] } }.dump(), kLondonNow);
        },
        invalid("OpenWeather air-quality data"));

    // Replaces all components, which shows that pm10 is enough without pm2_5.
    const auto pm10Only = OpenWeatherAirQualityParser::parse(with([](json& e) {
        e["components"] = { { "pm10", 3 }, { "co", "250" } };
    }),
        kLondonNow);
    EXPECT_EQ(pm10Only.pm10, 3);
    EXPECT_FALSE(pm10Only.pm25);
    EXPECT_FALSE(pm10Only.co); // a text is missing, not an error
    // A negative concentration is an error with a sentence of its own, unlike a value of the wrong
    // type, which counts as missing.
    expectSentence(
        [&] {
            OpenWeatherAirQualityParser::parse(with([](json& e) {
                e["components"] = { { "pm2_5", -1 } };
            }),
                kLondonNow);
        },
        invalid("OpenWeather particulate fields"));

    // Data two hours old still passes and data three hours old does not. The limit lies somewhere
    // between; these two cases do not fix it further.
    const double dt = 1611597600;
    EXPECT_NO_THROW(OpenWeatherAirQualityParser::parse(openWeather().dump(), dateFromUnixSeconds(dt + 7200)));
    expectSentence(
        [&] { OpenWeatherAirQualityParser::parse(openWeather().dump(), dateFromUnixSeconds(dt + 3 * 3600)); },
        "Air-quality estimate is outdated. It will update automatically.");

    // Trailing spaces are valid JSON, so the length alone, one byte over the limit, causes the
    // refusal. The subtraction is unsigned and needs an answer shorter than the limit.
    std::string padded = openWeather().dump();
    padded.append(OpenWeatherAirQualityParser::kBodyLimit + 1 - padded.size(), ' ');
    expectSentence(
        [&] { OpenWeatherAirQualityParser::parse(padded, kLondonNow); }, invalid("OpenWeather air-quality data"));
}

TEST(CAMSAirQualityParser, CurrentRunOfThePlacesCell)
{
    // The cells are 0.4 degrees apart: 52.52 / 0.4 is 131.3, nearest row 131, or 52.4; 13.405 /
    // 0.4 is about 33.5, which goes to column 34, or 13.6.
    const auto reading = CAMSAirQualityParser::parse(cams().dump(), kBerlin, kCamsNow);
    ASSERT_TRUE(reading.provenance);
    EXPECT_EQ(reading.provenance->gridLatitude, 52.4);
    EXPECT_EQ(reading.provenance->gridLongitude, 13.6);
    EXPECT_EQ(reading.provenance->modelRunAt, utc(2026, 3, 1, 12));
    ASSERT_TRUE(reading.usAQI);
    EXPECT_EQ(reading.pm25, 12);
    EXPECT_TRUE(reading.isUsable(kCamsNow));

    // A body of exactly the limit is accepted, and one more space is refused.
    std::string padded = cams().dump();
    padded.append(CAMSAirQualityParser::kBodyLimit - padded.size(), ' ');
    EXPECT_NO_THROW(CAMSAirQualityParser::parse(padded, kBerlin, kCamsNow));
    expectSentence(
        [&] { CAMSAirQualityParser::parse(padded + " ", kBerlin, kCamsNow); }, invalid("CAMS air-quality provenance"));
}

TEST(CAMSAirQualityParser, MetadataChecks)
{
    // Each pair is a path into the answer and the value to put there. 25 and 745 are the
    // neighbours of the accepted chunk lengths 26 and 744; the license and source must match to
    // the letter, including case and trailing space.
    const std::vector<std::pair<std::string, json>> refused {
        { "/model/temporal_resolution_seconds", "3600" },
        { "/model/temporal_resolution_seconds", true },
        { "/model/chunk_time_length", 25 },
        { "/model/chunk_time_length", 745 },
        { "/model/chunk_time_length", 26.5 },
        { "/model/last_run_initialisation_time", 1'772'366'400.5 },
        { "/license", "CC-BY-4.0 " },
        { "/license", "cc-by-4.0" },
        { "/source", "cams_europe" },
        { "/data/coord/lat", "52.4" },
    };
    for (const auto& [pointer, value] : refused) {
        json body = cams();
        body[json::json_pointer(pointer)] = value;
        expectSentence([&] { CAMSAirQualityParser::parse(body.dump(), kBerlin, kCamsNow); },
            invalid("CAMS air-quality provenance"));
    }
    // A whole number written as 3600.0 is accepted, so the check is on the value and not on how
    // the JSON library stores it.
    json accepted = cams();
    accepted["model"]["temporal_resolution_seconds"] = 3600.0;
    accepted["model"]["chunk_time_length"] = 744;
    EXPECT_NO_THROW(CAMSAirQualityParser::parse(accepted.dump(), kBerlin, kCamsNow));
    // The answer is intact here; latitude 91 of the requested place causes the refusal.
    expectSentence(
        [&] {
            CAMSAirQualityParser::parse(cams().dump(), Place { "", 91, 0 }, kCamsNow);
        },
        invalid("CAMS air-quality provenance"));
}

TEST(CAMSAirQualityParser, GridCellAndOutdatedRuns)
{
    struct Cell {
        double latitude, longitude, cellLatitude, cellLongitude;
    };
    // Columns wrap at the date line: 179.9 is nearest to 180, which is named -180. Longitude -0.2
    // lies halfway between -0.4 and 0 and belongs to 0. Rows do not wrap, so the poles are cells
    // at 90 and -90.
    for (const Cell c :
        { Cell { 52.52, 13.405, 52.4, 13.6 }, Cell { 52.52, -0.2, 52.4, 0.0 }, Cell { 52.52, 179.9, 52.4, -180 },
            Cell { 52.52, 180, 52.4, -180 }, Cell { 90, 10, 90, 10 }, Cell { -89.9, 10, -90, 10 } }) {
        json body = cams();
        body["data"]["coord"] = { { "lat", c.cellLatitude }, { "lon", c.cellLongitude } };
        EXPECT_NO_THROW(CAMSAirQualityParser::parse(body.dump(), Place { "", c.latitude, c.longitude }, kCamsNow))
            << c.latitude << "," << c.longitude;
    }
    // 52.8 is a real row, but the one north of Berlin's 52.4. It gets the grid sentence, not the
    // provenance one.
    json offByOneRow = cams();
    offByOneRow["data"]["coord"]["lat"] = 52.8;
    expectSentence([&] { CAMSAirQualityParser::parse(offByOneRow.dump(), kBerlin, kCamsNow); },
        invalid("CAMS air-quality grid location"));

    json morningRun = cams();
    morningRun["model"]["last_run_initialisation_time"] = 1'772'344'800; // 06:00
    morningRun["data"]["list"] = "not read"; // the calculator is never consulted
    expectSentence([&] { CAMSAirQualityParser::parse(morningRun.dump(), kBerlin, kCamsNow); },
        "CAMS air-quality model is outdated. It will update automatically.");
}

TEST(WeatherMetroAirQualityParser, ReportedIndexForThePlace)
{
    const auto reading = WeatherMetroAirQualityParser::parse(metro().dump(), kBerlin, kMetroNow);
    ASSERT_TRUE(reading.reportedUSAirQuality);
    EXPECT_EQ(reading.reportedUSAirQuality->value, 42);
    EXPECT_EQ(reading.reportedUSAirQuality->source, "weathermetro");
    EXPECT_EQ(reading.reportedUSAirQuality->gridLatitude, 52.5);
    EXPECT_EQ(reading.pm25, 9.5);
    EXPECT_EQ(reading.o3, 61);
    EXPECT_FALSE(reading.pm10); // a text is no number here
    EXPECT_FALSE(reading.no2);

    // The two longitudes are 0.3 degrees apart across the date line, though plain subtraction
    // gives 359.7.
    json dateLine = metro();
    dateLine["requested"] = { { "lat", 10 }, { "lon", -179.9 } };
    dateLine["grid"] = { { "lat", 10 }, { "lon", 179.8 } };
    EXPECT_NO_THROW(WeatherMetroAirQualityParser::parse(dateLine.dump(), Place { "", 10, -179.9 }, kMetroNow));
    // The echoed request may differ slightly from the place: 0.005 degrees passes here, while
    // 0.007 is refused in the Refusals test, for latitude and longitude alike.
    json near = metro();
    near["requested"]["lat"] = 52.525;
    EXPECT_NO_THROW(WeatherMetroAirQualityParser::parse(near.dump(), kBerlin, kMetroNow));
}

TEST(WeatherMetroAirQualityParser, Refusals)
{
    // A grid latitude of 53.1 is 0.58 degrees from Berlin and too far. A timezone that is a number
    // makes the answer unreadable, whereas an unknown zone name counts as outdated below.
    const std::vector<std::pair<std::string, json>> invalidAnswers {
        { "/scale", "US-AQI" },
        { "/source", "open-meteo" },
        { "/usAQI", 42.5 },
        { "/usAQI", 501 },
        { "/usAQI", true },
        { "/timezone", 1 },
        { "/requested/lat", 52.527 },
        { "/requested/lon", 13.398 },
        { "/grid/lat", 53.1 },
        { "/pollutants", nullptr },
        { "/validAt", "noon" },
    };
    for (const auto& [pointer, value] : invalidAnswers) {
        json body = metro();
        body[json::json_pointer(pointer)] = value;
        expectSentence([&] { WeatherMetroAirQualityParser::parse(body.dump(), kBerlin, kMetroNow); },
            invalid("WeatherMetro air-quality response"));
    }
    // The times miss their bounds by one second: validAt after the clock's 12:30, validAt more
    // than two hours before it, and a fetch earlier than the 12:00 the data is valid for.
    const std::vector<std::pair<std::string, json>> outdated {
        { "/validAt", "2026-03-01T12:30:01Z" },
        { "/validAt", "2026-03-01T10:29:59Z" },
        { "/upstreamFetchedAt", "2026-03-01T11:59:59Z" },
        { "/timezone", "Mars/Olympus_Mons" },
        { "/timezone", "../../etc/passwd" },
    };
    for (const auto& [pointer, value] : outdated) {
        json body = metro();
        body[json::json_pointer(pointer)] = value;
        expectSentence([&] { WeatherMetroAirQualityParser::parse(body.dump(), kBerlin, kMetroNow); },
            "WeatherMetro air quality is outdated. It will retry automatically.");
    }
    // Exactly two hours old is still accepted, the counterpart of 10:29:59 above.
    json twoHours = metro();
    twoHours["validAt"] = "2026-03-01T10:30:00Z";
    EXPECT_NO_THROW(WeatherMetroAirQualityParser::parse(twoHours.dump(), kBerlin, kMetroNow));
    // Text that is not JSON leaves the parser as the library's own exception, not as one of the
    // sentences, so a caller has to handle both.
    EXPECT_THROW(WeatherMetroAirQualityParser::parse("{", kBerlin, kMetroNow), json::parse_error);
}
