/*
 * Checks how airport weather reports are requested, read, chosen and judged fresh. The parser
 * tests change fields of the usable row built by row() and pass it through read(), which fixes the
 * place and the clock, so that a different result can be traced to the change. Whole bodies go
 * through parse(), which picks one station out of several rows. The client test runs the same path
 * behind a fake transport, where replies must be queued in the order in which the requests will
 * use them. The limits of age and distance are checked twice, in the parser and in isFresh().
 */
#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "WeatherCore/AirportObservationParser.h"
#include "WeatherCore/WeatherParserReading.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/FakeTransport.h"
#include "WeatherCore/tests/TestData.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

const std::string kHost = "aviationweather.gov";
const Date kObservedNow = dateFromUnixSeconds(1'785'333'600); // 2026-07-29 14:00 UTC
const Place kNearJFK { "Queens", 40.70, -73.80 };

// A usable row of station KJFK 30 minutes before kObservedNow, at the airport's own position.
json row(json changes = json::object())
{
    json result = { { "icaoId", "KJFK" }, { "lat", 40.6392 }, { "lon", -73.7639 }, { "temp", 23.9 },
        { "obsTime", unixSeconds(kObservedNow) - 1800 } };
    // update() overwrites equal keys and adds new ones, so a test can replace a field or supply an
    // optional one, but cannot take a field away through this argument.
    result.update(changes);
    return result;
}

// The default place lies about 7 km from the row's station, well inside the 50 km limit, so
// distance does not drop a row unless a test moves one of the two. The fetch time is 10 s before
// the clock.
std::optional<AirportObservation> read(const json& value, const Place& place = kNearJFK)
{
    return AirportObservationParser::observation(value, place, kObservedNow - Seconds(10), kObservedNow);
}

const std::string kInvalidLocation = "Response changed or could not be read (airport location).";
const std::string kInvalidRows = "Response changed or could not be read (airport observations).";

} // namespace

TEST(AirportObservationParser, RequestBoxesAndTheirSplitAtTheDateLine)
{
    struct Case {
        double latitude;
        double longitude;
        // Compared by position, so the order of the boxes is checked as well as their number.
        std::vector<std::string> boxes;
    };
    // The place is rounded to two decimals first: 48.1234 becomes 48.12, and 0.47 degrees either
    // way gives 47.650 and 48.590. The half-width in longitude is 0.47 / cos(latitude), here about
    // 0.704, so 11.57 gives 10.866 to 12.274. A box that crosses 180 degrees is split, the part
    // holding the place first: 179.8 + 0.49 is 180.29, which turns into -179.710. Near the pole
    // the latitude stops at 90 and the half-width at 180, so the two boxes go right round.
    const std::vector<Case> cases {
        { 48.1234, 11.5678, { "47.650,10.866,48.590,12.274" } },
        { -16.5, 179.8, { "-16.970,179.310,-16.030,180.000", "-16.970,-180.000,-16.030,-179.710" } },
        { 0, -179.9, { "-0.470,-180.000,0.470,-179.430", "-0.470,179.630,0.470,180.000" } },
        { 89.95, 10, { "89.480,-170.000,90.000,180.000", "89.480,-180.000,90.000,-170.000" } },
    };
    for (const auto& c : cases) {
        const auto urls = AirportObservationParser::requestURLs(c.latitude, c.longitude, kHost);
        // Must stop the test on a mismatch, because the loop below uses the number of URLs to
        // index the boxes.
        ASSERT_EQ(urls.size(), c.boxes.size()) << c.latitude << "," << c.longitude;
        for (std::size_t i = 0; i < urls.size(); ++i)
            EXPECT_EQ(
                urls[i], "https://aviationweather.gov/api/data/metar?bbox=" + c.boxes[i] + "&format=json&hours=2");
    }
    // Out of range, infinite and not-a-number coordinates throw instead of ending up as text in a
    // URL.
    for (const auto& [latitude, longitude] : std::vector<std::pair<double, double>> {
             { 91, 0 }, { 0, std::numeric_limits<double>::infinity() }, { std::nan(""), 0 } })
        expectSentence([&] { AirportObservationParser::requestURLs(latitude, longitude, kHost); }, kInvalidLocation);
}

TEST(AirportObservationParser, ReadsTheNearestStationOfARealAnswer)
{
    // The report is from 540 s before kObservedNow, which is 13:51 UTC as in its raw text. The
    // clock is set 600 s after the report. The fetch time is a separate argument and comes back
    // unchanged.
    const auto observation = AirportObservationParser::parse(testData("metar_KLAX_KJFK_KORD.json"), kNearJFK,
        kObservedNow - Seconds(5), dateFromUnixSeconds(1'785'333'060 + 600));
    // The checks below dereference the result, so an empty one has to end the test here.
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->stationID, "KJFK");
    EXPECT_EQ(observation->stationName, "New York/JF Kennedy Intl, NY, US");
    EXPECT_EQ(observation->observedAt, dateFromUnixSeconds(1'785'333'060));
    EXPECT_EQ(observation->fetchedAt, kObservedNow - Seconds(5));
    EXPECT_DOUBLE_EQ(observation->temperatureC, 23.9);
    EXPECT_EQ(observation->dewPointC, 19.4);
    // The report gives 7 knots, and one knot is 1.852 km/h.
    EXPECT_DOUBLE_EQ(*observation->windKph, 7 * 1.852);
    EXPECT_EQ(observation->windDirection, 290);
    EXPECT_FALSE(observation->variableWind);
    EXPECT_EQ(observation->altimeterHpa, 1000.4);
    EXPECT_EQ(observation->visibilityMiles, 10);
    EXPECT_TRUE(observation->visibilityIsLowerBound);
    EXPECT_EQ(observation->elevationMetres, 3);
    EXPECT_EQ(observation->clouds, "SCT 1600 ft AGL \u00B7 BKN 3300 ft AGL \u00B7 BKN 14000 ft AGL");
    EXPECT_FALSE(observation->weather);
    EXPECT_TRUE(observation->rawReport->starts_with("METAR KJFK 291351Z"));
    EXPECT_NEAR(observation->distanceMetres,
        AirportObservationParser::distanceMetres(40.6392, -73.7639, kNearJFK.latitude, kNearJFK.longitude), 1e-6);
}

TEST(AirportObservationParser, RequiredFieldsDropTheRow)
{
    // A bad row gives an empty result, not an exception. Each entry breaks one rule of the usable
    // row. In the last one, 0.54 degrees of latitude at about 111.2 km per degree puts the station
    // 60 km north of the place.
    const std::vector<std::pair<const char*, json>> dropped {
        { "lower-case identifier", row({ { "icaoId", "kjfk" } }) },
        { "three characters", row({ { "icaoId", "KJF" } }) },
        { "five characters", row({ { "icaoId", "KJFKX" } }) },
        { "no temperature",
            [] {
                auto r = row();
                // The key has to be erased by hand, since row() can only add or replace fields.
                r.erase("temp");
                return r;
            }() },
        { "temperature as hexadecimal text", row({ { "temp", "0x10" } }) },
        { "temperature with leading blank", row({ { "temp", " 12" } }) },
        { "301 s in the future", row({ { "obsTime", unixSeconds(kObservedNow) + 301 } }) },
        { "5401 s old", row({ { "obsTime", unixSeconds(kObservedNow) - 5401 } }) },
        { "latitude out of range", row({ { "lat", 91 } }) },
        { "station 60 km away", row({ { "lat", kNearJFK.latitude + 0.54 }, { "lon", kNearJFK.longitude } }) },
    };
    for (const auto& [name, value] : dropped)
        EXPECT_FALSE(read(value)) << name;

    // The accepted side of the same rules: decimal text counts as a temperature, and both ends of
    // the time window belong to it, 5400 s old and 300 s ahead of the clock.
    EXPECT_TRUE(read(row({ { "temp", "12.5" } })));
    EXPECT_EQ(read(row({ { "temp", "12.5" } }))->temperatureC, 12.5);
    EXPECT_TRUE(read(row({ { "obsTime", unixSeconds(kObservedNow) - 5400 } })));
    EXPECT_TRUE(read(row({ { "obsTime", unixSeconds(kObservedNow) + 300 } })));
}

TEST(AirportObservationParser, StationExactlyFiftyKilometresAwayIsUsed)
{
    // 50 km due north along a meridian is 50,000 / 111,194.93 degrees.
    const double degrees = 50'000 / (12'742'000 * std::numbers::pi / 360);
    // The longitude is that of row(), so station and place share a meridian and only the latitude
    // decides the distance.
    const Place place { "", 40.0, -73.7639 };
    const auto at = [&](double latitude) { return read(row({ { "lat", latitude } }), place); };
    // Shows that the computed step really is 50 km by the parser's own formula. Without this the
    // two checks below might not lie on either side of the limit.
    ASSERT_NEAR(AirportObservationParser::distanceMetres(40.0 + degrees, -73.7639, 40.0, -73.7639), 50'000, 1e-6);
    // Shortened by 0.00000005 m, so that rounding in the distance cannot lift it over 50,000.
    EXPECT_TRUE(at(40.0 + degrees * (1 - 1e-12)));
    // One part in ten thousand more is about 50,005 m, which is already too far.
    EXPECT_FALSE(at(40.0 + degrees * 1.0001));
    EXPECT_NEAR(AirportObservationParser::distanceMetres(0, 0, 0, 1), 111'195, 1);
}

TEST(AirportObservationParser, OptionalFields)
{
    // Wind and gust are given in knots, as a number or as text: 10 gives 18.52 km/h and "20" gives
    // 37.04.
    const auto windy = read(row({ { "wspd", 10 }, { "wgst", "20" }, { "wdir", "VRB" } }));
    EXPECT_DOUBLE_EQ(*windy->windKph, 18.52);
    EXPECT_DOUBLE_EQ(*windy->gustKph, 37.04);
    EXPECT_TRUE(windy->variableWind);
    // "VRB" sets the flag for variable wind and leaves the direction empty, so the two are not set
    // together.
    EXPECT_FALSE(windy->windDirection);

    struct Visibility {
        json value;
        std::optional<double> miles;
        bool lowerBound;
    };
    // The number and the lower bound are found independently. "P6+" gives no number but its plus
    // sign still sets the flag, "1/2" is not read as a fraction, and 201 is beyond the accepted
    // range.
    for (const auto& c : std::vector<Visibility> { { "10+", 10, true }, { 0.25, 0.25, false }, { "1/2", {}, false },
             { "P6+", {}, true }, { 201, {}, false }, { nullptr, {}, false } }) {
        const auto observation = read(row({ { "visib", c.value } }));
        EXPECT_EQ(observation->visibilityMiles, c.miles) << c.value;
        EXPECT_EQ(observation->visibilityIsLowerBound, c.lowerBound) << c.value;
    }

    json layers = json::array();
    layers.push_back({ { "cover", "VV" }, { "base", 100 } });
    // Together with the VV entry this makes eleven layers. The first eight are VV and the bases
    // 1000 to 7000, which leaves seven in the text.
    for (int i = 0; i < 10; ++i)
        layers.push_back({ { "cover", "FEW" }, { "base", 1000 * (i + 1) } });
    const auto cloudy = read(row({ { "clouds", layers } }));
    // The skipped VV layer is one of the eight looked at.
    EXPECT_EQ(cloudy->clouds,
        "FEW 1000 ft AGL \u00B7 FEW 2000 ft AGL \u00B7 FEW 3000 ft AGL \u00B7 FEW 4000 ft AGL \u00B7 FEW 5000 ft AGL "
        "\u00B7 FEW 6000 ft AGL \u00B7 FEW 7000 ft AGL");
    // A layer without a base is written as its cover alone.
    EXPECT_EQ(read(row({ { "clouds", json::array({ { { "cover", "CLR" } } }) } }))->clouds, "CLR");
    // When no layer is left, or the field is not an array, the text is absent rather than empty.
    EXPECT_FALSE(read(row({ { "clouds", json::array({ { { "cover", "VV" } } }) } }))->clouds);
    EXPECT_FALSE(read(row({ { "clouds", "FEW" } }))->clouds);

    const auto unnamed = read(row({ { "rawOb", std::string(1100, 'x') }, { "wxString", std::string(170, 'w') } }));
    // With no "name" in the row the station identifier stands in for it.
    EXPECT_EQ(unnamed->stationName, "KJFK");
    // Overlong texts are cut, not refused: 1100 to 1024 for the raw report, 170 to 160 for the
    // weather.
    EXPECT_EQ(unnamed->rawReport->size(), 1024U);
    EXPECT_EQ(unnamed->weather->size(), 160U);
    // Cut by characters, never inside one.
    EXPECT_EQ(read(row({ { "name", std::string(200, 'a') + "\u00E9" } }))->stationName, std::string(160, 'a'));
    // The letter takes two bytes in UTF-8, so the 160 characters kept here are 161 bytes. A cut at
    // 160 bytes would split it.
    EXPECT_EQ(read(row({ { "name", std::string(159, 'a') + "\u00E9\u00E9" } }))->stationName,
        std::string(159, 'a') + "\u00E9");
}

TEST(AirportObservationParser, BodyShapeAndNewestReportPerStation)
{
    json rows = json::array();
    for (int i = 0; i < 500; ++i)
        rows.push_back(json::object());
    // 500 rows are still accepted, and the one added below makes the body invalid. Empty objects
    // pass, since validate() looks at the shape and not at the fields.
    EXPECT_NO_THROW(AirportObservationParser::validate(rows.dump()));
    rows.push_back(json::object());
    expectSentence([&] { AirportObservationParser::validate(rows.dump()); }, kInvalidRows);
    expectSentence([&] { AirportObservationParser::validate("{}"); }, kInvalidRows);
    expectSentence([&] { AirportObservationParser::validate("[1]"); }, kInvalidRows);
    // Text that is not JSON keeps the library's own exception, unlike JSON of the wrong shape, so
    // a caller has two kinds of error to expect.
    EXPECT_THROW(AirportObservationParser::validate("not json"), json::parse_error);
    // The place is checked even when the body has no rows to compare it with.
    expectSentence(
        [&] {
            AirportObservationParser::parse("[]", Place { "", 95, 0 }, kObservedNow, kObservedNow);
        },
        kInvalidLocation);
    EXPECT_FALSE(AirportObservationParser::parse("[]", kNearJFK, kObservedNow, kObservedNow));

    const json early = row({ { "obsTime", unixSeconds(kObservedNow) - 3600 }, { "temp", 10 } });
    const json late = row({ { "obsTime", unixSeconds(kObservedNow) - 1800 }, { "temp", 20 } });
    const json nearer = row({ { "icaoId", "KLGA" }, { "lat", 40.71 }, { "lon", -73.81 }, { "temp", 30 } });
    // Both orders must give the later report's 20 degrees, so the choice rests on the observation
    // time and not on the position in the body.
    for (const auto& order : { json::array({ early, late }), json::array({ late, early }) })
        EXPECT_EQ(
            AirportObservationParser::parse(order.dump(), kNearJFK, kObservedNow, kObservedNow)->temperatureC, 20);
    // Both reports have the same time, but KLGA is about 1.4 km from the place and KJFK about 7
    // km.
    const auto chosen
        = AirportObservationParser::parse(json::array({ late, nearer }).dump(), kNearJFK, kObservedNow, kObservedNow);
    EXPECT_EQ(chosen->stationID, "KLGA");
}

TEST(WeatherParserLenientNumber, ReadsNumbersAndWholeDecimalTexts)
{
    struct Case {
        json value;
        std::optional<double> expected;
    };
    // The range passed below is -100 to 100, which is why "1000" gives nothing although it is a
    // number. Text has to be a decimal number from end to end: blanks, trailing letters,
    // hexadecimal, infinity and NaN are refused. Booleans count as 1 and 0.
    const std::vector<Case> cases { { 12, 12 }, { 12.5, 12.5 }, { true, 1 }, { false, 0 }, { "12.5", 12.5 },
        { "1e2", 100 }, { "+4", 4 }, { "-3", -3 }, { ".5", 0.5 }, { "0x10", {} }, { " 1", {} }, { "1 ", {} },
        { "", {} }, { "12abc", {} }, { "inf", {} }, { "nan", {} }, { "+-1", {} }, { "1000", {} }, { nullptr, {} },
        { json::array({ 1 }), {} }, { json::object(), {} } };
    for (const auto& c : cases)
        EXPECT_EQ(WeatherParser::lenientNumber(&c.value, -100, 100), c.expected) << c.value;
    // A null pointer is accepted too and gives no number, just like the JSON null in the table.
    EXPECT_EQ(WeatherParser::lenientNumber(nullptr, 0, 1), std::nullopt);
}

TEST(WeatherClientAirport, AsksEveryBoxAndPrefersTheEarlierOnEqualDistance)
{
    ManualClock clock(kObservedNow);
    FakeTransport transport;
    WeatherClient client(std::nullopt, clock, transport.transport());
    // Each box answers with a station at exactly the same distance: the first box's station wins.
    const Place place { "", -16.5, 179.8 };
    // Longitude 179.8 lies close enough to the date line for two boxes. Both stations share one
    // position, so distance cannot decide between them.
    const json west = row({ { "icaoId", "NFFN" }, { "lat", -16.5 }, { "lon", 179.9 } });
    const json east = row({ { "icaoId", "NFNA" }, { "lat", -16.5 }, { "lon", 179.9 } });
    transport.reply(200, json::array({ west }).dump());
    transport.reply(200, json::array({ east }).dump());
    const auto observation = client.airportObservation(place, kObservedNow);
    ASSERT_EQ(transport.requests.size(), 2U);
    EXPECT_NE(transport.requests[0].url.find("bbox=-16.970,179.310"), std::string::npos);
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->stationID, "NFFN");

    // A 204 reads as no rows: no observation, no error.
    transport.reply(204, "");
    EXPECT_FALSE(client.airportObservation(kNearJFK, kObservedNow));
    // An unreadable answer fails the step and is not stored.
    transport.reply(200, "{}");
    expectSentence([&] { client.airportObservation(Place { "", 10, 10 }, kObservedNow); }, kInvalidRows);
    // Two boxes from the first call and the empty 204 answer make three entries. The refused body
    // adds none.
    EXPECT_EQ(client.cache().size(), 3U);
}

TEST(AirportObservation, FreshWhileRecentAndNear)
{
    struct Case {
        double ageSeconds;
        double distance;
        bool fresh;
    };
    // A negative age is a report from the future. The window from -300 to 5400 s and the 50,000 m
    // include their end values, and each stale case oversteps just one limit.
    for (const auto& c : std::vector<Case> { { 0, 0, true }, { -300, 10, true }, { -301, 10, false },
             { 5400, 50'000, true }, { 5401, 10, false }, { 60, 50'000.1, false } }) {
        AirportObservation observation;
        observation.observedAt = kObservedNow - Seconds(c.ageSeconds);
        observation.distanceMetres = c.distance;
        EXPECT_EQ(observation.isFresh(kObservedNow), c.fresh) << c.ageSeconds << " s, " << c.distance << " m";
    }
}
