/*
 * Feeds two hostile documents to the readers of weather JSON and to the loader of cache files, and
 * expects a refusal from each. A table pairs a name with a function that returns true when its
 * reader refuses the body. Parsers refuse by throwing, which throws() turns into true, while the
 * cache loader refuses by returning nothing. The test writes each body to a temporary file first,
 * then runs the whole table over it, so that the file and the in-memory text hold the same bytes.
 */
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/StoredFile.h"
#include "MeterCore/tests/support/HostileJson.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "WeatherCore/AirQualityParsers.h"
#include "WeatherCore/AirportObservationParser.h"
#include "WeatherCore/GDPSParser.h"
#include "WeatherCore/OpenMeteo.h"
#include "WeatherCore/PirateWeatherParser.h"
#include "WeatherCore/USAirQualityCalculator.h"
#include "WeatherCore/VisualCrossingParser.h"
#include "WeatherCore/WeatherAPIConnector.h"
#include "WeatherCore/WeatherAPIParser.h"
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherRequests.h"

using namespace tallyvane;

namespace {

const Place kDeepBerlin { "Berlin", 52.52, 13.405 };
// 1 March 2026, 12:30 UTC. A fixed instant keeps the run independent of the machine's clock,
// except for the cache entry, which asks the system clock.
const Date kDeepNow = dateFromUnixSeconds(1'772'368'200);

// Refused means a failure the caller reports, never a value read out of the document.
bool throws(const std::function<void()>& read)
{
    // Returning normally counts as not refused, even if the reader produced an empty result. An
    // exception type outside std::exception isn't caught here and would leave the helper.
    try {
        read();
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

// Every reader of a service's JSON answer and of the weather cache files, fed a document nested
// 100,000 levels deep and a flood of 8 MiB of "[" (what the MET Norway parser once held 625 MB for):
// refused without a crash and without building the levels.
TEST(WeatherDeepDocuments, AreRefusedWithBoundedMemory)
{
    const auto folder = makeTemporaryFolder("tallyvane-deep-");
    const auto file = folder / "cache.json";
    // The wrapper gives readers with different signatures one shape: text in, refused or not out.
    // Adding a reader means adding one row whose lambda supplies its extra arguments.
    struct EntryPoint {
        const char* name;
        std::function<bool(std::string_view)> refuses;
    };
    const EntryPoint entryPoints[] = {
        { "MET Norway", [](auto body) { return throws([&] { WeatherParser::metNorway(body, kDeepNow); }); } },
        { "Bright Sky", [](auto body) { return throws([&] { WeatherParser::brightSky(body, kDeepNow); }); } },
        { "NWS forecast", [](auto body) { return throws([&] { WeatherParser::nws(body, kDeepNow); }); } },
        { "NWS alerts",
            [](auto body) { return throws([&] { WeatherParser::nwsAlerts(body, kDeepNow, "api.weather.gov"); }); } },
        { "NWS points", [](auto body) { return throws([&] { WeatherRequests::nwsHourlyURL(body); }); } },
        { "Open-Meteo forecast",
            [](auto body) { return throws([&] { OpenMeteo::parseForecast(body, kDeepNow, kDeepNow); }); } },
        { "Open-Meteo air quality",
            [](auto body) { return throws([&] { OpenMeteo::parseAirQuality(body, kDeepBerlin, kDeepNow); }); } },
        { "Pirate Weather",
            [](auto body) { return throws([&] { PirateWeatherParser::parse(body, kDeepNow, kDeepNow); }); } },
        { "Visual Crossing",
            [](auto body) { return throws([&] { VisualCrossingParser::parse(body, kDeepNow, kDeepNow); }); } },
        { "WeatherAPI", [](auto body) { return throws([&] { WeatherAPIParser::parse(body, kDeepNow, kDeepNow); }); } },
        { "WeatherAPI connector",
            [](auto body) { return throws([&] { WeatherAPIConnector::parseEnvelope(body, kDeepNow); }); } },
        { "OpenWeather air quality",
            [](auto body) { return throws([&] { OpenWeatherAirQualityParser::parse(body, kDeepNow); }); } },
        { "CAMS air quality",
            [](auto body) { return throws([&] { CAMSAirQualityParser::parse(body, kDeepBerlin, kDeepNow); }); } },
        { "WeatherMetro air quality",
            [](auto body) {
                return throws([&] { WeatherMetroAirQualityParser::parse(body, kDeepBerlin, kDeepNow); });
            } },
        { "US air quality history",
            [](auto body) { return throws([&] { USAirQualityCalculator::estimate(body, kDeepBerlin, kDeepNow); }); } },
        { "GDPS field",
            [](auto body) {
                return throws([&] { GDPSParser::value(body, GDPSField::temperature, kDeepNow, kDeepNow, 52.5, 13.4); });
            } },
        { "airport observations",
            [](auto body) {
                return throws([&] { AirportObservationParser::parse(body, kDeepBerlin, kDeepNow, kDeepNow); });
            } },
        { "cache file", [&](auto) { return !StoredFile::loadJson(file, 9'000'000, Clock::system().now()); } },
    };
    // 8 << 20 is 8,388,608 bytes, which stays below the 9,000,000 passed to the cache loader, so
    // the flood isn't turned away for exceeding that number. It has no closing brackets at all.
    for (const std::string& body : { std::string(8 << 20, '['), deepArrays(100'000) }) {
        // Must come before the inner loop: the cache row ignores the body it is handed and reads
        // this file instead.
        AppFiles::writeBytes(body, file);
        for (const auto& entry : entryPoints) {
            // The body size in the trace tells the two documents apart when a reader fails on just
            // one of them.
            SCOPED_TRACE(std::string(entry.name) + ", " + std::to_string(body.size()) + " bytes");
            expectRefusedWithBoundedMemory([&] { return entry.refuses(body); }, body.size());
        }
    }
    // Reached when the loops end normally; an exception that leaves the test skips it and the
    // folder stays behind.
    std::filesystem::remove_all(folder);
}
