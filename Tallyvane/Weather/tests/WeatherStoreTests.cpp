/*
 * Checks the weather store's settings, messages, source details, forecast and selection against a
 * real model and defaults file. Each test builds the store over Oslo unless it says otherwise,
 * then changes the defaults, the model or the store's settings and reads the result back through
 * the store. The model and the store share state, so several tests write on one side and look on
 * the other. Time comes from the harness's manual clock, which makes stamps exact.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"
#include "WeatherCore/tests/ForecastFixtures.h"

namespace tallyvane {
namespace {

const Place kOslo { "Oslo", 59.9139, 10.7522 };

class WeatherStoreTest : public WeatherStoreHarness {
protected:
    // Hides the harness's build() to give it a default place; passing std::nullopt still builds a
    // store without one.
    WeatherStore& build(std::optional<Place> place = kOslo) { return WeatherStoreHarness::build(place); }
};

TEST_F(WeatherStoreTest, FreshInstallationSettings)
{
    const auto settings = build().settings();
    EXPECT_EQ(settings.temperatureUnit, TemperatureUnit::celsius);
    EXPECT_EQ(settings.windSpeedUnit, WindSpeedUnit::milesPerHour);
    EXPECT_EQ(settings.menuBarFontSize, 12);
    EXPECT_EQ(settings.menuBarIconSize, 16);
    EXPECT_EQ(settings.refreshIntervalMinutes, 30);
    EXPECT_TRUE(settings.showAlerts);
    EXPECT_FALSE(settings.showTwelveHourTrendGraph);
    EXPECT_TRUE(settings.showHourlyForecastCards);
    EXPECT_FALSE(settings.showConditionInMenuBar);
    EXPECT_FALSE(settings.showConfidenceInMenuBar);
    EXPECT_FALSE(settings.menuBarLocationID);
    EXPECT_EQ(settings.enabledProviders, defaultEnabledProviders());
    EXPECT_EQ(settings.providerCatalogVersion, 3);
    EXPECT_FALSE(settings.useICloudSync);

    // Values of another type under known keys: the text "14" is not converted to a number, so the
    // size stays 12, and a number under a boolean key leaves the alerts on.
    defaults->set("weatherMenuFontSize", { std::string("14") });
    defaults->set("weatherShowAlerts", { 1.0 });
    EXPECT_EQ(m_store->settings().menuBarFontSize, 12);
    EXPECT_TRUE(m_store->settings().showAlerts);
}

TEST_F(WeatherStoreTest, UpdateSettingsStoresKeysIntervalAndUnit)
{
    auto& store = build();
    int presentationChanges = 0;
    QObject::connect(&events, &AppEvents::meterPresentationChanged, [&] { ++presentationChanges; });
    struct Case {
        long long minutes;
        std::int64_t storedSeconds;
    };
    // Minutes become seconds within limits: 0 gives the default 30 minutes (1800), 500 is cut to
    // 180 minutes (10800), and 120 passes unchanged as 7200.
    for (const auto& c : { Case { 0, 1800 }, Case { 500, 10800 }, Case { 120, 7200 } }) {
        store.updateSettings([&](WeatherSettings& s) {
            s.refreshIntervalMinutes = c.minutes;
            s.temperatureUnit = TemperatureUnit::fahrenheit;
            s.showConfidenceInMenuBar = true;
            s.menuBarIconSize = 20;
        });
        EXPECT_EQ(model->state().settings.weatherIntervalSeconds, c.storedSeconds);
    }
    // The edit is split up: the unit and the interval land in the model's settings, the icon size
    // in the defaults.
    EXPECT_TRUE(model->state().settings.fahrenheit);
    EXPECT_EQ(defaults->number("weatherMenuIconSize"), 20);
    EXPECT_EQ(defaults->boolean("weatherWindKph"), false);
    // The callback set this to true, yet it reads back as false: the edit has no effect on this
    // setting.
    EXPECT_FALSE(store.settings().showConfidenceInMenuBar);
    // Three calls with two signals each; the later calls signal too, although only the interval
    // differs.
    EXPECT_EQ(presentationChanges, 6); // the model's and the store's own, per call
}

TEST_F(WeatherStoreTest, TemperatureUnitIsTheSettingsUnitAfterEachChange)
{
    auto& store = build();
    EXPECT_EQ(store.temperatureUnit(), store.settings().temperatureUnit);
    // Starts from Celsius and alternates, so every step is a real change and a unit remembered
    // from the step before would show.
    for (const auto unit : { TemperatureUnit::fahrenheit, TemperatureUnit::celsius, TemperatureUnit::fahrenheit }) {
        store.updateSettings([&](WeatherSettings& s) { s.temperatureUnit = unit; });
        EXPECT_EQ(store.settings().temperatureUnit, unit);
        EXPECT_EQ(store.temperatureUnit(), unit);
    }
    // Goes past updateSettings and edits the model's record directly while the store last saw
    // Fahrenheit, so the store has to follow the model.
    auto settings = model->state().settings;
    settings.fahrenheit = false;
    model->setSettings(settings);
    EXPECT_EQ(store.temperatureUnit(), TemperatureUnit::celsius) << "a change of the record alone";
}

TEST_F(WeatherStoreTest, ErrorMessageAndSourceDetails)
{
    auto& store = build();
    EXPECT_EQ(store.errorMessage(), model->state().weatherMessage);
    int announced = 0;
    // Connected after the build, so announcements made during construction are not counted.
    QObject::connect(&store, &WeatherStore::changed, [&] { ++announced; });
    // The traffic loops' passes every few seconds are the bandwidth meter's.
    model->publishProcesses({ ProcessTraffic::unattributed() }, "Updates every 3 seconds");
    EXPECT_EQ(announced, 0);

    auto forecast = fixtures::forecast(WeatherSource::metNorway, clock.now(), {});
    // The issue's identifier names the same source as the forecast. The message therefore shows up
    // on that source's line below and not as the store's general error.
    model->applyWeatherResult({ .forecasts = { forecast }, .issues = { { "metNorway", "Slow." } } }, kOslo);
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    EXPECT_GT(announced, 0);
    const auto details = store.sourceDetails();
    ASSERT_EQ(details.size(), 1u);
    // The details are keyed by location identifier, and the only key is the selected place.
    const auto& [id, lines] = *details.begin();
    EXPECT_EQ(id, store.selectedLocation()->id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].provider.displayName, "MET Norway");
    EXPECT_EQ(lines[0].issuedAt, clock.now());
    EXPECT_EQ(lines[0].errorMessage, "Slow.");

    auto settings = model->state().settings;
    // Pausing replaces the message even though a forecast has already been applied.
    settings.weather.collect = false;
    model->setSettings(settings);
    EXPECT_EQ(store.errorMessage(), "Collection paused");
    // Applying a result can leave forecast writes pending; they are finished before the teardown
    // removes the model and the temporary home.
    model->flushForecastWrites();
}

// Within one forecast moment the blend is kept, but the location it names is made at each read:
// its `updatedAt` is the time of that read.
TEST_F(WeatherStoreTest, TheConsensusLocationIsStampedAtEveryRead)
{
    auto& store = build();
    clock.set(dateFromUnixSeconds(1'700'002'800)); // 22:20 UTC: the hour runs on for 40 minutes
    const Date hour = dateFromUnixSeconds(1'700'002'800 - 1'200);
    std::vector<ForecastPoint> points;
    for (int i = 0; i < 24; ++i)
        points.push_back(fixtures::point(hour + Seconds(3600.0 * i), 5 + i, "Clear"));
    model->applyWeatherResult(
        { .forecasts = { fixtures::forecast(WeatherSource::metNorway, clock.now(), points) }, .issues = {} }, kOslo);

    const auto first = store.forecast();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->location.updatedAt, clock.now());
    // Moves the clock between the reads: a location kept with the blend would still carry the
    // first read's time.
    clock.advance(Seconds(90));
    const auto again = store.forecast();
    ASSERT_TRUE(again);
    // Compares the hourly values, not the whole forecast, because the location's stamp differs by
    // design.
    EXPECT_EQ(again->hourly, first->hourly) << "the same moment's blend";
    EXPECT_EQ(again->location.updatedAt, clock.now());
    model->flushForecastWrites();
}

TEST_F(WeatherStoreTest, ConstructionAddsTheConfiguredPlaceUnlessOneIsNear)
{
    // The offsets lie on either side of the 0.0001° tolerance: at 0.00005 the saved "Home" stands
    // for Oslo, at 0.0002 Oslo is appended and selected.
    for (const auto& [offset, added] : { std::pair { 0.00005, false }, std::pair { 0.0002, true } }) {
        const auto saved = WeatherLocation::make("Home", kOslo.latitude + offset, kOslo.longitude, clock.now());
        // Written as raw JSON before the build, since the store takes up its list on construction.
        // Each pass overwrites the list of the one before.
        defaults->set("weather.locations", { DefaultsData { nlohmann::json(std::vector { saved }).dump() } });
        auto& store = build();
        ASSERT_EQ(store.locations().size(), added ? 2u : 1u);
        if (added) {
            EXPECT_EQ(store.locations().back().name, "Oslo");
            EXPECT_EQ(store.selectedLocation()->id, store.locations().back().id);
        } else {
            EXPECT_EQ(store.selectedLocation()->id, saved.id);
        }
    }
    // Without a place the selection is the current location: here its placeholder.
    auto& unplaced = build(std::nullopt);
    // The saved list of the last pass is still in the defaults, yet no entry of it is picked in
    // place of the missing one.
    EXPECT_EQ(unplaced.selectedLocation()->id, WeatherStore::kPlaceholderID);
    // Source details use the placeholder's identifier as their key too, so they can be looked up
    // by the selected location in either case.
    EXPECT_EQ(unplaced.sourceDetails().begin()->first, WeatherStore::kPlaceholderID);
}

} // namespace
} // namespace tallyvane
