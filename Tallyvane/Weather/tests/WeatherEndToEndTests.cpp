/*
 * Runs the weather path from a stored place to the texts a user reads, and again after a restart.
 * A loopback server answers for the weather hosts with recorded samples; the model fetches and
 * publishes them, and the store blends them into a consensus that the formatting functions turn
 * into text. The first model is then ended and a second one is built over the same defaults and
 * cache folder with an offline client, so what it shows can only come from disk.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Model/tests/OfflineWeatherClient.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "WeatherCore/tests/TestDates.h"

namespace tallyvane {
namespace {

// A place in the United States, which the National Weather Service covers, so that its forecast
// can be among the published ones.
const Place kWashington { "Washington", 38.8894, -77.0352 };

// The weather core's real service samples.
std::string sample(const std::string& name)
{
    // Climbs four folders from this program's own test data to reach the folder both modules
    // share.
    const auto folder
        = std::filesystem::path(TALLYVANE_TEST_DATA).parent_path().parent_path().parent_path().parent_path()
        / "WeatherCore" / "tests" / "data";
    std::ifstream file(folder / name, std::ios::binary);
    // A stream that fails to open does not throw by itself; without this check the server would
    // answer with an empty body and the test would fail much later, at the wait.
    if (!file)
        throw std::runtime_error("missing sample " + name);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Holds what outlives a model, so that a test can end one and build another over the same state.
// The order of the members matters: `hosts` is filled from `services`, and `server` is built from
// `hosts`.
class WeatherEndToEnd : public TemporaryHome {
protected:
    // The base class sets up first, as the path of the defaults is taken from root(). The place is
    // written here, before a test can build a model that reads it.
    void SetUp() override
    {
        TemporaryHome::SetUp();
        defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
        AppSettings settings;
        settings.place = kWashington;
        defaults->set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
    }
    void serve(const std::string& pattern, const std::string& file, const char* type)
    {
        // The sample is read now and kept in the handler, so a missing one fails at registration
        // and not inside a request. `type` is kept as a bare pointer and must outlive the server;
        // the calls pass string literals.
        server.get(pattern, [body = sample(file), type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, type);
        });
    }
    std::unique_ptr<AppModel> makeModel(std::shared_ptr<WeatherClient> client)
    {
        return std::make_unique<AppModel>(AppModelServices { .defaults = *defaults,
            .journal = *journal,
            .events = events,
            .clock = clock,
            .loopClock = clock,
            .weatherClient = std::move(client) });
    }

    const WeatherServiceConfiguration services;
    const std::vector<std::string> hosts { services.metNorwayHost, services.brightSkyHost, services.dwdOpenDataHost,
        services.openMeteoHost, services.openMeteoAirQualityHost, services.nwsHost, services.aviationWeatherHost,
        services.gfsHost };
    LoopbackHttpsServer server { hosts };
    // One fixed time serves as both the wall clock and the loop clock of the models, and as the
    // stores' clock. Nothing here moves it, so the texts before and after the restart are made for
    // the same moment.
    ManualLoopClock clock { utc(2026, 2, 6, 23, 10) };
    AppEvents events;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<RuntimeJournal> journal;
};

// The place is set, the weather task fetches every served source over real TLS, the store turns
// the published forecasts into its texts, and a restarted model shows them again from
// "forecast.json".
TEST_F(WeatherEndToEnd, PlaceToPublishedForecastsToStoreTextsAndBackFromDisk)
{
    // Paths are regular expressions, so "/points/.*" answers for whatever coordinates the client
    // writes. Of the seven routes, the alerts and the METAR reports add no forecast source of
    // their own, which is why four sources are expected below.
    serve("/weatherapi/locationforecast/2.0/complete", "metno_complete_79entries.json", "application/json");
    serve("/weather", "brightsky_berlin_multiday.json", "application/json");
    serve("/v1/forecast", "openmeteo_forecast_legacy_keys.json", "application/json");
    serve("/points/.*", "nws_points_washington.json", "application/geo+json");
    serve("/gridpoints/.*", "nws_hourly_washington.json", "application/geo+json");
    serve("/alerts", "nws_alerts_2features.json", "application/geo+json");
    serve("/api/data/metar", "metar_KLAX_KJFK_KORD.json", "application/json");

    // Both clients share this transport, whose options come from the loopback server for the same
    // list of hosts.
    const auto http = std::make_shared<BoundedHTTP>(server.clientOptions(hosts));
    auto client = std::make_shared<WeatherClient>(AppFiles::folder("cache") / "http-weather.json", clock,
        WeatherClient::boundedTransport(http), nullptr,
        std::map<WeatherSource, std::shared_ptr<SupplementalForecastCache>> {}, services, std::nullopt, std::nullopt,
        std::make_shared<GlobalForecastClient>(std::nullopt, clock, WeatherClient::boundedTransport(http), 0));
    auto model = makeModel(client);
    WeatherStore store(
        { .model = *model, .defaults = *defaults, .events = events, .clock = clock, .calendar = Calendar::utc() });
    EXPECT_FALSE(store.forecast());

    model->start();
    // Waits for the weather task to be idle as well as for four forecasts, so that the message and
    // the set of sources checked next are final.
    ASSERT_TRUE(pumpUntil([&] { return model->state().forecasts.size() >= 4 && !model->state().weatherBusy; }));

    std::set<WeatherSource> published;
    // A set drops order and duplicates. The wait only asks for at least four forecasts; this
    // comparison says which sources they must be.
    for (const auto& forecast : model->state().forecasts)
        published.insert(forecast.source);
    EXPECT_EQ(published,
        (std::set {
            WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::openMeteo, WeatherSource::nws }));
    EXPECT_EQ(model->state().weatherMessage, "Updated from 4 weather sources.");
    EXPECT_GE(server.requests().size(), 7u);

    const auto consensus = store.forecast();
    ASSERT_TRUE(consensus);
    ASSERT_TRUE(consensus->current);
    const auto title = WeatherFormatting::menuBarText(consensus, store.settings());
    // The placeholder is ruled out first, then the title is tied to the blended current
    // temperature, so no number from the samples is written here.
    EXPECT_NE(title, "Weather --\u00b0");
    EXPECT_EQ(title, WeatherFormatting::temperature(consensus->current->temperatureC, TemperatureUnit::celsius));
    const auto summary = WeatherFormatting::sourceSummary(*consensus);
    // Either state will do, but a stale consensus or "No live forecast" fails.
    EXPECT_TRUE(summary.starts_with("Live") || summary.starts_with("Partial")) << summary;
    EXPECT_FALSE(store.errorMessage());
    EXPECT_FALSE(consensus->nextPrecipitationSummary.empty());

    // Copied before the model is destroyed, to be compared with what the second model loads.
    const auto forecasts = model->state().forecasts;
    model->terminate();
    model.reset();
    EXPECT_TRUE(std::filesystem::exists(AppFiles::folder("cache") / "forecast.json"));

    // A new run reads "forecast.json" at construction: the same forecasts and texts, no request.
    auto restarted = makeModel(offlineWeatherClient(clock));
    // The second model is never started: its forecasts must be there from construction alone.
    WeatherStore again(
        { .model = *restarted, .defaults = *defaults, .events = events, .clock = clock, .calendar = Calendar::utc() });
    std::set<WeatherSource> reloaded;
    for (const auto& forecast : restarted->state().forecasts)
        reloaded.insert(forecast.source);
    EXPECT_EQ(reloaded, published);
    // Compares the forecasts in full and in order, so a field lost in writing or reading the file
    // shows up even where the texts below would not change.
    EXPECT_EQ(restarted->state().forecasts, forecasts);
    const auto reloadedConsensus = again.forecast();
    ASSERT_TRUE(reloadedConsensus);
    EXPECT_EQ(WeatherFormatting::menuBarText(reloadedConsensus, again.settings()), title);
    EXPECT_EQ(reloadedConsensus->nextPrecipitationSummary, consensus->nextPrecipitationSummary);
}

} // namespace
} // namespace tallyvane
