#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/MeterError.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/RoutedTransport.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;
using Source = WeatherSource;

namespace {

const Place kBerlin { "Berlin", 52.52, 13.405 };
const Place kWashington { "Washington", 38.8894, -77.0352 };
const Place kSydney { "Sydney", -33.8688, 151.2093 };

const std::string kMET = "https://api.met.no/weatherapi/locationforecast/2.0/complete?";
const std::string kBrightSky = "https://api.brightsky.dev/weather?";
const std::string kDWD = "https://opendata.dwd.de/weather/local_forecasts/mos/MOSMIX_L/single_stations/";
const std::string kOpenMeteo = "https://api.open-meteo.com/v1/forecast?";
const std::string kNWSPoints = "https://api.weather.gov/points/";
const std::string kNWSHourly = "https://api.weather.gov/gridpoints/";
const std::string kNWSAlerts = "https://api.weather.gov/alerts?";
const std::string kMETAR = "https://aviationweather.gov/api/data/metar";
const std::string kFetchCoolingDown
    = "Weather service is cooling down. It will retry automatically; saved forecasts retain their original age.";

std::vector<Source> sourcesOf(const std::vector<SourceForecast>& forecasts)
{
    std::vector<Source> sources;
    for (const auto& forecast : forecasts)
        sources.push_back(forecast.source);
    return sources;
}

// Every public service answers with its real sample; the global model fails unless a test says
// otherwise, with no spacing between its requests.
class WeatherFetchTest : public ::testing::Test {
protected:
    // The hour the Open-Meteo and NWS samples start.
    ManualClock clock { utc(2026, 2, 6, 23, 10) };
    RoutedTransport routes;
    RoutedTransport globalRoutes;
    std::shared_ptr<GlobalForecastClient> global = std::make_shared<GlobalForecastClient>(std::nullopt, clock,
        globalRoutes.transport(), 0, WeatherServiceConfiguration {}, [](Seconds, std::stop_token) {});
    std::vector<WeatherResult> reports;
    WeatherClient::Progress recordReports = [this](const WeatherResult& snapshot) { reports.push_back(snapshot); };

    void SetUp() override
    {
        routes.on(kMET, 200, testData("metno_complete_79entries.json"));
        routes.on(kBrightSky, 200, testData("brightsky_berlin_multiday.json"));
        routes.on(kDWD, 200, testData("dwd/MOSMIX_L_P0036.kmz"));
        routes.on(kOpenMeteo, 200, testData("openmeteo_forecast_legacy_keys.json"));
        routes.on(kNWSPoints, 200, testData("nws_points_washington.json"));
        routes.on(kNWSHourly, 200, testData("nws_hourly_washington.json"));
        routes.on(kNWSAlerts, 200, testData("nws_alerts_2features.json"));
        routes.on(kMETAR, 200, testData("metar_KLAX_KJFK_KORD.json"));
    }

    std::unique_ptr<WeatherClient> client(std::optional<AirQualityConnector> airQuality = {},
        std::shared_ptr<SupplementalForecastCache> apple = {},
        std::map<Source, std::shared_ptr<SupplementalForecastCache>> keyed = {},
        std::optional<WeatherAPIConnector> weatherAPI = {})
    {
        return std::make_unique<WeatherClient>(std::nullopt, clock, routes.transport(), std::move(apple),
            std::move(keyed), WeatherServiceConfiguration {}, std::move(weatherAPI), std::move(airQuality), global);
    }
};

} // namespace

TEST_F(WeatherFetchTest, GermanPlaceWalksThePublicSourcesInOrderWithFourReports)
{
    const auto weather = client();
    const auto result = weather->fetch(kBerlin,
        { Source::openMeteo, Source::gdps, Source::brightSky, Source::metNorway, Source::nws }, false, recordReports);

    EXPECT_EQ(sourcesOf(result.forecasts), (std::vector { Source::metNorway, Source::brightSky, Source::openMeteo }));
    // Berlin's forecast station is 10389; the sample station file holds only P0036, so the
    // probabilities fail and Bright Sky is still delivered.
    EXPECT_EQ(result.issues,
        (std::map<std::string, std::string> {
            { "dwdProbability", "DWD probability update: " + invalidSentence("DWD probability schema") } }));
    EXPECT_EQ(result.forecasts[1].probabilityStationID, "10389");
    // The services are asked side by side, so the requests come in their own order; the station
    // file only after Bright Sky's answer named the station.
    const auto openMeteo
        = std::ranges::find_if(routes.urls, [&](const auto& url) { return url.starts_with(kOpenMeteo); });
    ASSERT_NE(openMeteo, routes.urls.end());
    EXPECT_TRUE(openMeteo->starts_with(kOpenMeteo + "latitude=52.52&longitude=13.40&hourly="));
    const std::string brightSky
        = kBrightSky + "lat=52.5200&lon=13.4050&date=2026-02-06T00:00:00Z&last_date=2026-02-16T00:00:00Z";
    const std::string stationFile = kDWD + "10389/kml/MOSMIX_L_LATEST_10389.kmz";
    EXPECT_EQ(std::multiset<std::string>(routes.urls.begin(), routes.urls.end()),
        (std::multiset<std::string> { kMET + "lat=52.5200&lon=13.4050", brightSky, stationFile, *openMeteo }));
    EXPECT_LT(std::ranges::find(routes.urls, brightSky), std::ranges::find(routes.urls, stationFile));
    for (const auto& forecast : result.forecasts)
        EXPECT_EQ(forecast.fetchedAt, clock.now());

    ASSERT_EQ(reports.size(), 4U); // gfs not asked: no fifth report
    const std::vector<std::size_t> counts { reports[0].forecasts.size(), reports[1].forecasts.size(),
        reports[2].forecasts.size(), reports[3].forecasts.size() };
    EXPECT_EQ(counts, (std::vector<std::size_t> { 1, 2, 3, 3 }));
    EXPECT_TRUE(reports[0].issues.empty());
    EXPECT_EQ(reports[1].issues.count("dwdProbability"), 1U);
    EXPECT_EQ(reports[3], result);
}

TEST_F(WeatherFetchTest, USPlaceGetsTheNWSForecastWithItsAlerts)
{
    const auto weather = client();
    auto result = weather->fetch(kWashington, { Source::nws }, false, recordReports);
    ASSERT_EQ(sourcesOf(result.forecasts), std::vector { Source::nws });
    // The sample's alerts expired in 2019: an empty list, not an absent one, and no issue.
    EXPECT_EQ(result.forecasts[0].alerts, std::vector<PublicWeatherAlert> {});
    EXPECT_TRUE(result.issues.empty());
    EXPECT_EQ(routes.urls,
        (std::vector<std::string> { kNWSPoints + "38.8894,-77.0352",
            "https://api.weather.gov/gridpoints/LWX/97,71/forecast/hourly",
            kNWSAlerts + "active=true&point=38.8894,-77.0352" }));

    // An alert still in force by the wall clock rides on the forecast: the sample's first feature
    // with its expiry moved far ahead.
    auto alerts = json::parse(testData("nws_alerts_2features.json"));
    alerts["features"][0]["properties"]["expires"] = "2999-01-01T00:00:00Z";
    routes.on(kNWSAlerts, 200, alerts.dump());
    clock.advance(Seconds(301));
    result = weather->fetch(kWashington, { Source::nws }, false);
    ASSERT_EQ(sourcesOf(result.forecasts), std::vector { Source::nws });
    ASSERT_EQ(result.forecasts[0].alerts->size(), 1U);
    EXPECT_EQ(result.forecasts[0].alerts->at(0).severity, "severe");
    EXPECT_TRUE(result.issues.empty());

    // Alerts that fail cost only the alerts.
    routes.on(kNWSAlerts, 500);
    clock.advance(Seconds(301));
    result = weather->fetch(kWashington, { Source::nws }, false);
    ASSERT_EQ(sourcesOf(result.forecasts), std::vector { Source::nws });
    EXPECT_EQ(result.forecasts[0].alerts, std::vector<PublicWeatherAlert> {});
    EXPECT_EQ(result.issues, (std::map<std::string, std::string> { { "nwsAlerts", "Service returned HTTP 500." } }));
}

TEST_F(WeatherFetchTest, NWSPointRecordsThatDoNotLeadToAForecast)
{
    const struct {
        const char* name;
        std::string points;
        std::string issue;
    } cases[] = {
        { "link to another host", R"({"properties":{"forecastHourly":"https://evil.example/f"}})",
            "NWS does not cover this location." },
        { "error document", R"({"title":"Data Unavailable"})", "NWS does not cover this location." },
        // The reader's own message quotes the body; the issue must not.
        { "not JSON", "<html>secret-bytes</html>", invalidSentence("weather JSON") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoutedTransport only;
        only.on(kNWSPoints, 200, c.points);
        WeatherClient weather(std::nullopt, clock, only.transport(), {}, {}, {}, {}, {}, global);
        const auto result = weather.fetch(kWashington, { Source::nws }, false);
        EXPECT_TRUE(result.forecasts.empty());
        EXPECT_EQ(result.issues, (std::map<std::string, std::string> { { "nws", c.issue } }));
        EXPECT_EQ(only.urls.size(), 1U);
    }
}

TEST_F(WeatherFetchTest, NWSRegionBoundsAreInclusive)
{
    const struct {
        Place place;
        bool asked;
    } cases[] = {
        { { "south", 17.9, -77 }, false },
        { { "east", 38, -59.9 }, false },
        { { "Europe", 52.52, 13.4 }, false },
        { { "corner", 18, -60 }, true },
        { { "north-west corner", 72, -180 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place.name);
        routes.urls.clear();
        const auto result = client()->fetch(c.place, { Source::nws }, false);
        EXPECT_EQ(!routes.urls.empty(), c.asked);
        EXPECT_EQ(sourcesOf(result.forecasts).size(), c.asked ? 1U : 0U);
        EXPECT_TRUE(result.issues.empty());
    }
}

TEST_F(WeatherFetchTest, PlaceElsewhereWithTheAirport)
{
    const auto result
        = client()->fetch(kSydney, { Source::metNorway, Source::nws, Source::openMeteo }, true, recordReports);
    EXPECT_EQ(sourcesOf(result.forecasts), (std::vector { Source::metNorway, Source::openMeteo }));
    EXPECT_TRUE(result.issues.empty());
    // No reporting airport of the sample lies within 50 km: asked, nothing found, no issue.
    EXPECT_TRUE(result.airportAttempted);
    EXPECT_FALSE(result.airportObservation);
    ASSERT_EQ(reports.size(), 4U);
    EXPECT_FALSE(reports[2].airportAttempted);
    EXPECT_TRUE(reports[3].airportAttempted);
}

TEST_F(WeatherFetchTest, InvalidPlacesAndEmptyWalks)
{
    for (const Place& place : { Place { "", 91, 0 }, Place { "", 0, std::nan("") }, Place { "", 0, -180.5 } })
        expectSentence(
            [&] { client()->fetch(place, { Source::metNorway }, true, recordReports); }, invalidSentence("location"));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(routes.urls.empty());

    const auto result = client()->fetch(kBerlin, {}, false, recordReports);
    EXPECT_EQ(result, WeatherResult {});
    EXPECT_EQ(reports, std::vector<WeatherResult>(4, WeatherResult {}));
    EXPECT_TRUE(routes.urls.empty());
}

TEST_F(WeatherFetchTest, FailingSourcesOnlyAddTheirSentence)
{
    routes.failOn(kMET);
    routes.on(kBrightSky, 200, R"({"sources":[],"weather":[]})");
    routes.on(kOpenMeteo, 200, "{\"hourly\": [secret]}");
    const auto weather = client();
    auto result = weather->fetch(kBerlin, { Source::metNorway, Source::brightSky, Source::openMeteo }, true);
    EXPECT_TRUE(result.forecasts.empty());
    EXPECT_EQ(result.issues,
        (std::map<std::string, std::string> {
            { "metNorway", "The weather service could not be reached." },
            { "brightSky", "No DWD forecast station within 50 km. Using the other sources." },
            { "openMeteo", invalidSentence("weather JSON") },
        }));
    EXPECT_TRUE(result.airportAttempted); // the airport step ran and found nothing near Berlin

    // The next fetch meets the cool-downs the failures left.
    result = weather->fetch(kBerlin, { Source::metNorway, Source::openMeteo }, false);
    EXPECT_EQ(result.issues.at("metNorway"), kFetchCoolingDown);
    EXPECT_EQ(result.issues.at("openMeteo"), kFetchCoolingDown);
}

TEST_F(WeatherFetchTest, CachedAnswersKeepTheirReceptionTime)
{
    const auto weather = client();
    const Date first = clock.now();
    weather->fetch(kBerlin, { Source::metNorway }, false);
    clock.advance(Seconds(600));
    const auto result = weather->fetch(kBerlin, { Source::metNorway }, false);
    EXPECT_EQ(routes.urls.size(), 1U);
    ASSERT_EQ(result.forecasts.size(), 1U);
    EXPECT_EQ(result.forecasts[0].fetchedAt, first);
}

namespace {

// A small Bright Sky answer for the sample station file's station P0036 of 2023-04-12 09 UTC,
// the last hour without a probability of its own.
std::string brightSkyAtTheSampleStation()
{
    const auto record = [](int hour, std::optional<int> chance) {
        json r { { "source_id", 1 }, { "timestamp", fmt::format("2023-04-12T{:02}:00:00+00:00", hour) },
            { "temperature", 8 }, { "icon", "cloudy" } };
        if (chance)
            r["precipitation_probability"] = *chance;
        return r;
    };
    const json body { { "sources",
                          { { { "id", 1 }, { "observation_type", "forecast" }, { "distance", 900 },
                              { "station_name", "S" }, { "wmo_station_id", "P0036" } } } },
        { "weather", { record(9, 3), record(10, 5), record(11, std::nullopt) } } };
    return body.dump();
}

} // namespace

// Fetched while the station file's run is current: DWD's probabilities replace and complete
// Bright Sky's own.
TEST_F(WeatherFetchTest, StationProbabilitiesCompleteBrightSky)
{
    clock.set(utc(2023, 4, 12, 9, 30));
    routes.on(kBrightSky, 200, brightSkyAtTheSampleStation());
    const auto result = client()->fetch(kBerlin, { Source::brightSky }, false);
    EXPECT_TRUE(result.issues.empty());
    ASSERT_EQ(result.forecasts.size(), 1U);
    const auto& points = result.forecasts[0].points;
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points[0].rainChance, 80); // the station file's first hour replaces Bright Sky's value
    EXPECT_EQ(result.forecasts[0].probabilityStationID, "P0036");
    EXPECT_EQ(routes.urls.at(1), kDWD + "P0036/kml/MOSMIX_L_LATEST_P0036.kmz");
}

namespace {

// The fixture's time with a hook run on every read. A stop requested there, just as an answer
// has arrived, lands after the step's last look at its token: the step completes, and only the
// walk's own checkpoint can notice.
class HookedClock final : public Clock {
public:
    explicit HookedClock(const Clock& time)
        : m_time(time)
    {
    }
    Date now() const override
    {
        if (onRead)
            onRead();
        return m_time.now();
    }
    std::function<void()> onRead;

private:
    const Clock& m_time;
};

} // namespace

// Each case stops the walk at one moment: while a request is under way, as an answer arrives
// (after which only the checkpoint before the next report can notice), or from a report. A
// cancelled walk ends in Cancelled and delivers no further report: after a stop from a report, none;
// after one from a step, running beside the others, at most those that may have come before it.
TEST_F(WeatherFetchTest, CancellationEndsTheWalkAtEveryCheckpoint)
{
    // Bright Sky at the sample station file's station, so that the station file is read in full.
    routes.on(kBrightSky, 200, brightSkyAtTheSampleStation());
    const std::set<Source> publicSources { Source::metNorway, Source::brightSky, Source::openMeteo };
    enum class Stop { duringRequest, onAnswer, atReport };
    const struct {
        const char* name;
        std::set<Source> sources;
        Stop stop;
        std::string url; // the request or answer the stop comes with
        std::size_t atReport;
        bool cancelled;
        std::size_t reports; // exactly, for a stop from a report; at most, otherwise
    } cases[] = {
        { "MET Norway under way", publicSources, Stop::duringRequest, kMET, 0, true, 0 },
        { "MET Norway answered: C1", publicSources, Stop::onAnswer, kMET, 0, true, 0 },
        { "after the first report", publicSources, Stop::atReport, "", 1, true, 1 },
        { "station file under way", publicSources, Stop::duringRequest, kDWD, 0, true, 1 },
        { "station file answered: C2", publicSources, Stop::onAnswer, kDWD, 0, true, 1 },
        { "after the second report", publicSources, Stop::atReport, "", 2, true, 2 },
        { "after the third report, failing Apple step", { Source::apple }, Stop::atReport, "", 3, true, 3 },
        { "after the third report, nothing fails, no gfs", { Source::metNorway }, Stop::atReport, "", 3, true, 3 },
        { "after the fourth report: before gfs", { Source::metNorway, Source::gfs }, Stop::atReport, "", 4, true, 4 },
        { "airport answered", { Source::gfs }, Stop::onAnswer, kMETAR, 0, true, 3 },
        { "after the last report", { Source::metNorway }, Stop::atReport, "", 4, false, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        std::atomic<bool> armed = false;
        routes.beforeReply = [&](const std::string& url) {
            if (c.stop == Stop::duringRequest && url.starts_with(c.url))
                stop.request_stop();
            else if (c.stop == Stop::onAnswer && url.starts_with(c.url))
                armed = true;
        };
        HookedClock walkClock(clock);
        walkClock.onRead = [&] {
            if (armed.exchange(false))
                stop.request_stop();
        };
        WeatherClient weather(std::nullopt, walkClock, routes.transport(), {}, {}, {}, {}, {}, global);
        std::vector<WeatherResult> seen;
        const auto progress = [&](const WeatherResult& snapshot) {
            seen.push_back(snapshot);
            if (c.stop == Stop::atReport && seen.size() == c.atReport)
                stop.request_stop();
        };
        const bool airport = c.url == kMETAR;
        if (c.cancelled) {
            EXPECT_THROW(weather.fetch(kBerlin, c.sources, airport, progress, stop.get_token()), Cancelled);
        } else {
            EXPECT_EQ(weather.fetch(kBerlin, c.sources, airport, progress, stop.get_token()).forecasts.size(), 1U);
        }
        EXPECT_TRUE(stop.stop_requested());
        if (c.stop == Stop::atReport)
            EXPECT_EQ(seen.size(), c.reports);
        else
            EXPECT_LE(seen.size(), c.reports);
    }
}

TEST_F(WeatherFetchTest, GlobalModelReportsAFifthTime)
{
    globalRoutes.failOn("https://");
    auto result = client()->fetch(kBerlin, { Source::gfs, Source::gdps }, false, recordReports);
    EXPECT_TRUE(result.forecasts.empty());
    ASSERT_EQ(result.issues.count("gfs"), 1U);
    EXPECT_EQ(result.issues.size(), 1U);
    ASSERT_EQ(reports.size(), 5U);
    EXPECT_EQ(reports[3].issues.count("gfs"), 0U);
    EXPECT_EQ(reports[4], result);
    EXPECT_FALSE(globalRoutes.urls.empty());

    // GDPS alone is parked: nothing asked, nothing said, four reports.
    reports.clear();
    globalRoutes.urls.clear();
    result = client()->fetch(kBerlin, { Source::gdps }, false, recordReports);
    EXPECT_EQ(result, WeatherResult {});
    EXPECT_EQ(reports.size(), 4U);
    EXPECT_TRUE(globalRoutes.urls.empty());
}

TEST_F(WeatherFetchTest, AppleAndTheKeyedSources)
{
    const auto paused = [&](Source source, std::function<SourceForecast()> load) {
        return std::make_shared<SupplementalForecastCache>(
            source, std::nullopt, clock, std::nullopt, [] { return true; }, 0,
            [load](const Place&, std::stop_token) { return load(); });
    };
    const auto failing = [&](Source source, KeyedWeatherFailure failure) {
        return paused(source, [failure]() -> SourceForecast { throw failure; });
    };
    const WeatherAPIConnector connector("https://connector.example.org/v1/weather");
    routes.on("https://connector.example.org/", 500);
    const std::set<Source> keyedAndApple { Source::visualCrossing, Source::apple, Source::pirateWeather,
        Source::weatherAPI };

    // With a cache for each, the caches alone answer: the connector is not asked.
    auto result = client({}, {},
        { { Source::weatherAPI, failing(Source::weatherAPI, KeyedWeatherFailure::badKey()) },
            { Source::pirateWeather, failing(Source::pirateWeather, KeyedWeatherFailure::quota()) },
            { Source::visualCrossing, failing(Source::visualCrossing, KeyedWeatherFailure::http(502)) } },
        connector)
                      ->fetch(kBerlin, keyedAndApple, false);
    EXPECT_TRUE(result.forecasts.empty());
    EXPECT_EQ(result.issues,
        (std::map<std::string, std::string> {
            { "apple", "Apple Weather is unavailable in this build. Other forecasts remain active." },
            { "weatherAPI", KeyedWeatherFailure::badKey().what() },
            { "pirateWeather", KeyedWeatherFailure::quota().what() },
            { "visualCrossing", "The forecast request failed (HTTP 502)." },
        }));
    EXPECT_TRUE(routes.urls.empty());

    // Without caches: WeatherAPI goes through the connector, the others need a key.
    result = client({}, {}, {}, connector)->fetch(kBerlin, keyedAndApple, false);
    EXPECT_EQ(result.issues.at("weatherAPI"), "Service returned HTTP 500.");
    EXPECT_EQ(
        result.issues.at("pirateWeather"), "Pirate Weather needs your own free key. Other forecasts remain active.");
    EXPECT_EQ(
        result.issues.at("visualCrossing"), "Visual Crossing needs your own free key. Other forecasts remain active.");
    ASSERT_EQ(routes.urls.size(), 1U);
    EXPECT_EQ(routes.urls[0], "https://connector.example.org/v1/weather?lat=52.52&lon=13.40");
}

TEST_F(WeatherFetchTest, AirQualityStepAndItsAttemptedFlag)
{
    const AirQualityConnector metro("https://aq.example.org/v1", AirQualityConnector::Format::weatherMetro);
    const auto weather = client(metro);
    // A failed weatherMetro request: an issue, attempted, and no new request for 300 s.
    auto result = weather->fetch(kBerlin, {}, false, recordReports);
    EXPECT_TRUE(result.airQualityAttempted);
    EXPECT_FALSE(result.airQuality);
    EXPECT_EQ(result.issues, (std::map<std::string, std::string> { { "airQuality", "Service returned HTTP 404." } }));
    EXPECT_FALSE(reports[2].airQualityAttempted);
    EXPECT_TRUE(reports[3].airQualityAttempted);

    clock.advance(Seconds(100));
    result = weather->fetch(kBerlin, {}, false);
    EXPECT_FALSE(result.airQualityAttempted);
    EXPECT_TRUE(result.issues.empty());
    EXPECT_EQ(routes.urls.size(), 1U);
}

// Two fetches at once: the first claims the weatherMetro request and is still waiting for its
// answer when the second reaches the step, which must then skip it rather than ask again.
TEST_F(WeatherFetchTest, ConcurrentFetchesAskWeatherMetroOnce)
{
    const AirQualityConnector metro("https://aq.example.org/v1", AirQualityConnector::Format::weatherMetro);
    std::atomic<int> asked = 0;
    std::promise<void> firstAsking;
    std::promise<void> secondDone;
    const std::shared_future<void> released = secondDone.get_future().share();
    WeatherClient weather(
        std::nullopt, clock,
        [&](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token) {
            if (++asked == 1) {
                firstAsking.set_value();
                // Bounded, so that a second request cannot leave the first waiting for ever.
                released.wait_for(std::chrono::seconds(10));
            }
            return HttpResponse { 404, {}, {} };
        },
        {}, {}, {}, {}, metro, global);

    WeatherResult first;
    std::jthread firstFetch([&] { first = weather.fetch(kBerlin, {}, false); });
    firstAsking.get_future().wait();
    const WeatherResult second = weather.fetch(kBerlin, {}, false);
    secondDone.set_value();
    firstFetch.join();

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(first.airQualityAttempted);
    EXPECT_EQ(first.issues.count("airQuality"), 1U);
    EXPECT_FALSE(second.airQualityAttempted);
    EXPECT_TRUE(second.issues.empty());
}
