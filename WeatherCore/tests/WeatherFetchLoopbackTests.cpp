#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

using WeatherFetchLoopback = TemporaryHome;

// One whole fetch over real libcurl and TLS: a loopback server answers for every configured
// service host with the real samples, and the client keeps its files in a private home.
TEST_F(WeatherFetchLoopback, WholeWalkThroughBoundedHTTP)
{
    const WeatherServiceConfiguration services;
    const std::vector<std::string> hosts { services.metNorwayHost, services.brightSkyHost, services.dwdOpenDataHost,
        services.openMeteoHost, services.nwsHost, services.aviationWeatherHost };
    LoopbackHttpsServer server(hosts);
    const auto serve = [&](const std::string& pattern, const std::string& file, const char* type) {
        server.get(pattern, [body = testData(file), type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, type);
        });
    };
    serve("/weatherapi/locationforecast/2.0/complete", "metno_complete_79entries.json", "application/json");
    serve("/weather", "brightsky_berlin_multiday.json", "application/json");
    serve("/weather/local_forecasts/mos/MOSMIX_L/single_stations/.*", "dwd/MOSMIX_L_P0036.kmz",
        "application/octet-stream");
    serve("/v1/forecast", "openmeteo_forecast_legacy_keys.json", "application/json");
    serve("/points/.*", "nws_points_washington.json", "application/geo+json");
    serve("/gridpoints/.*", "nws_hourly_washington.json", "application/geo+json");
    serve("/alerts", "nws_alerts_2features.json", "application/geo+json");
    serve("/api/data/metar", "metar_KLAX_KJFK_KORD.json", "application/json");

    ManualClock clock(utc(2026, 2, 6, 23, 10));
    const auto http = std::make_shared<BoundedHTTP>(server.clientOptions(hosts));
    const auto cacheFile = AppFiles::folder("cache") / "http-weather.json";
    WeatherClient client(cacheFile, clock, WeatherClient::boundedTransport(http), {}, {}, services, {}, {},
        std::make_shared<GlobalForecastClient>(std::nullopt, clock, WeatherClient::boundedTransport(http), 0));

    std::vector<WeatherResult> reports;
    const auto result = client.fetch(Place { "Washington", 38.8894, -77.0352 },
        { WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::openMeteo, WeatherSource::nws }, true,
        [&](const WeatherResult& snapshot) { reports.push_back(snapshot); });

    std::vector<WeatherSource> sources;
    for (const auto& forecast : result.forecasts)
        sources.push_back(forecast.source);
    EXPECT_EQ(sources,
        (std::vector {
            WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::openMeteo, WeatherSource::nws }));
    // The sample station file is for another station than the Bright Sky sample's.
    EXPECT_EQ(result.issues,
        (std::map<std::string, std::string> {
            { "dwdProbability", "DWD probability update: " + invalidSentence("DWD probability schema") } }));
    EXPECT_TRUE(result.airportAttempted);
    EXPECT_EQ(reports.size(), 4U);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 8U); // MET, Bright Sky, DWD, Open-Meteo, NWS ×3, METAR
    EXPECT_EQ(requests[2].header("Accept"), "application/octet-stream");
    EXPECT_EQ(requests[5].target, "/gridpoints/LWX/97,71/forecast/hourly");

    // A restart serves the same walk from disk without a request.
    WeatherClient restarted(cacheFile, clock, WeatherClient::boundedTransport(http), {}, {}, services);
    const auto again = restarted.fetch(Place { "Washington", 38.8894, -77.0352 },
        { WeatherSource::metNorway, WeatherSource::openMeteo, WeatherSource::nws }, false);
    EXPECT_EQ(again.forecasts.size(), 3U);
    EXPECT_EQ(server.requests().size(), 8U);
}
