#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "MeterCore/tests/support/TestGate.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/WeatherCache.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Model/tests/OfflineWeatherClient.h"

namespace tallyvane {
namespace {

const Place kOslo { "Oslo", 59.9139, 10.7522 };

class WeatherLoopTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        store();
        defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
        AppSettings settings;
        settings.place = kOslo;
        settings.weatherIntervalSeconds = storedInterval();
        defaults->set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
        model = std::make_unique<AppModel>(AppModelServices { .defaults = *defaults,
            .journal = *journal,
            .events = events,
            .clock = clock,
            .loopClock = clock,
            .keys = keyring(),
            .weatherClient = offlineWeatherClient(clock, requests) });
    }
    void TearDown() override
    {
        model->terminate();
        drainEvents();
        model.reset();
        TemporaryHome::TearDown();
    }
    virtual std::int64_t storedInterval() const { return 3600; }
    // Writes what the program finds stored at its launch.
    virtual void store() { }
    virtual std::shared_ptr<SecretStore> keyring() { return nullptr; }
    // Passes begun so far: each sets the busy flag.
    void countPasses()
    {
        QObject::connect(model.get(), &AppModel::changed, [this](AppModelField field) {
            if (field == AppModelField::weatherBusy && model->state().weatherBusy)
                ++passes;
        });
    }
    bool passEnded(int passesBefore) const { return passes > passesBefore && !model->state().weatherBusy; }
    // Starts the model and waits for its first pass, the keyring's answer in.
    void startAndSettle()
    {
        countPasses();
        model->start();
        ASSERT_TRUE(pumpUntil([&] { return passEnded(0) && model->deployedSourcesKnown(); }));
    }
    SourceForecast fresh(WeatherSource source) const
    {
        SourceForecast forecast;
        forecast.source = source;
        forecast.fetchedAt = clock.now();
        return forecast;
    }

    void storeForecasts(std::vector<SourceForecast> forecasts) const
    {
        std::filesystem::create_directories(forecastFile().parent_path());
        std::ofstream(forecastFile()) << nlohmann::json(WeatherCache { kOslo, std::move(forecasts), {}, {} }).dump();
    }
    std::filesystem::path forecastFile() const { return root() / "data" / "Skyloam" / "cache" / "forecast.json"; }
    std::vector<WeatherSource> storedSources() const
    {
        std::vector<WeatherSource> sources;
        for (const auto& forecast : nlohmann::json::parse(std::ifstream(forecastFile())).get<WeatherCache>().forecasts)
            sources.push_back(forecast.source);
        return sources;
    }

    int passes = 0;

    ManualLoopClock clock;
    AppEvents events;
    std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;
};

TEST_F(WeatherLoopTest, NothingCurrentRetriesAfterNinetyToOneHundredTwentySeconds)
{
    clock.setSpread(30);
    countPasses();
    model->start();
    ASSERT_TRUE(pumpUntil([&] { return passEnded(0); }));
    EXPECT_GT(*requests, 0);
    EXPECT_EQ(model->state().weatherMessage, "Could not update. Any saved forecast is shown with its age.");
    EXPECT_FALSE(model->state().weatherIssues.empty());

    clock.advance(Seconds(119));
    drainEvents();
    EXPECT_EQ(passes, 1); // 90 s + the spread of 30 s
    clock.advance(Seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return passEnded(1); }));
}

// A keyring that answers only once released, as one that is not running or waits to be unlocked
// may keep each call for the whole D-Bus time-out; released, it holds a Pirate Weather key.
class SilentKeyring final : public SecretStore {
public:
    std::optional<std::string> read(std::string_view, std::string_view account) override
    {
        gate.pass();
        return account == "pirateWeather" ? std::optional<std::string>("pw-key") : std::nullopt;
    }
    void replace(std::string_view, std::string_view, std::string_view) override { }
    void remove(std::string_view, std::string_view) override { }
    TestGate gate;
};

class SilentKeyringWeatherTest : public WeatherLoopTest {
protected:
    std::shared_ptr<SecretStore> keyring() override
    {
        silent->gate.close();
        return silent;
    }
    void TearDown() override
    {
        silent->gate.open(); // the workers wait for their calls at the end
        WeatherLoopTest::TearDown();
    }
    std::shared_ptr<SilentKeyring> silent = std::make_shared<SilentKeyring>();
};

// Offline with a keyring that does not answer: the first pass and a Refresh each end in seconds
// with the failure's sentence, and the answer, once it comes, asks again with the key it names.
TEST_F(SilentKeyringWeatherTest, APassDoesNotWaitForASilentKeyring)
{
    countPasses();
    model->start();
    ASSERT_TRUE(pumpUntil([&] { return silent->gate.waiting() > 0 && model->state().weatherBusy; }));
    clock.advance(Seconds(3));
    ASSERT_TRUE(pumpUntil([&] { return passEnded(0); }));
    EXPECT_EQ(model->state().weatherMessage, "Could not update. Any saved forecast is shown with its age.");
    EXPECT_TRUE(model->state().weatherRefreshFailed);
    EXPECT_FALSE(model->deployedSourcesKnown());

    model->refreshWeather();
    EXPECT_TRUE(model->state().weatherBusy);
    clock.advance(Seconds(3));
    ASSERT_TRUE(pumpUntil([&] { return passEnded(1); }));
    EXPECT_EQ(model->state().weatherMessage, "Could not update. Any saved forecast is shown with its age.");
    EXPECT_FALSE(model->state().weatherIssues.contains("pirateWeather"));

    silent->gate.open();
    ASSERT_TRUE(pumpUntil([&] { return model->deployedSourcesKnown() && passEnded(2); }));
    EXPECT_TRUE(model->state().weatherIssues.contains("pirateWeather"));
}

TEST_F(WeatherLoopTest, RefreshSupersedesThePassAndNothingOfItIsPublished)
{
    countPasses();
    model->start();
    ASSERT_TRUE(pumpUntil([&] { return passEnded(0); }));
    const auto generation = model->weatherEpoch();
    model->refreshWeather();
    EXPECT_NE(model->weatherEpoch(), generation);
    EXPECT_TRUE(model->state().weatherBusy); // the new pass has begun

    // Collection off: the task ends, the busy flag is cleared and a manual refresh does nothing.
    auto settings = model->state().settings;
    settings.weather.collect = false;
    model->setSettings(settings);
    EXPECT_FALSE(model->state().weatherBusy);
    EXPECT_EQ(model->state().weatherMessage, "Weather collection is paused.");
    const auto paused = model->weatherEpoch();
    model->refreshWeather();
    EXPECT_EQ(model->weatherEpoch(), paused);
    drainEvents();
    clock.advance(Seconds(3600));
    drainEvents();
    EXPECT_EQ(model->state().weatherMessage, "Weather collection is paused.");
}

TEST_F(WeatherLoopTest, MergeKeepsCurrentForecastsOfEnabledSourcesAndCountsOnlyNewOnes)
{
    startAndSettle();
    model->applyWeatherResult(
        { .forecasts = { fresh(WeatherSource::metNorway), fresh(WeatherSource::openMeteo) } }, kOslo);
    EXPECT_EQ(model->state().weatherMessage, "Updated from 2 weather sources.");

    model->setWeatherSourceEnabled(WeatherSource::openMeteo, false);
    model->applyWeatherResult({ .forecasts = { fresh(WeatherSource::brightSky) } }, kOslo);
    EXPECT_EQ(model->state().weatherMessage, "Updated from 1 weather source.");
    ASSERT_EQ(model->state().forecasts.size(), 2u);
    EXPECT_EQ(model->state().forecasts[0].source, WeatherSource::brightSky);
    EXPECT_EQ(model->state().forecasts[1].source, WeatherSource::metNorway);

    model->flushForecastWrites();
    EXPECT_TRUE(std::filesystem::exists(root() / "data" / "Skyloam" / "cache" / "forecast.json"));
}

// What a hand-edited settings file holds reaches the loop bounded: 30 minutes to 3 hours.
class StoredWeatherInterval : public WeatherLoopTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    std::int64_t storedInterval() const override { return GetParam().first; }
};

TEST_P(StoredWeatherInterval, StoredIntervalsAreBoundedWhereTheyAreUsed)
{
    startAndSettle();
    // A current forecast makes the next wait the interval rather than the retry.
    model->applyWeatherResult({ .forecasts = { fresh(WeatherSource::metNorway) } }, kOslo);
    model->refreshWeather();
    ASSERT_TRUE(pumpUntil([&] { return passEnded(1); }));

    const int expected = GetParam().second;
    clock.advance(Seconds(expected - 1));
    drainEvents();
    EXPECT_EQ(passes, 2);
    clock.advance(Seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return passEnded(2); }));
}

INSTANTIATE_TEST_SUITE_P(WeatherLoop, StoredWeatherInterval,
    ::testing::Values(std::pair(-100, 1800), std::pair(0, 1800), std::pair(2700, 2700), std::pair(86'400, 10'800)));

// A launch offline: every pass fails. However many passes fail, the stored forecasts stay in the
// file, also those that have aged past the hours they are shown for (a night offline).
class OfflineWithStoredForecasts : public WeatherLoopTest, public ::testing::WithParamInterface<int> {
protected:
    void store() override
    {
        std::vector<SourceForecast> stored;
        for (const auto source : { WeatherSource::metNorway, WeatherSource::nws }) {
            stored.push_back(fresh(source));
            stored.back().fetchedAt = clock.now() - Seconds(GetParam());
        }
        storeForecasts(std::move(stored));
    }
};

TEST_P(OfflineWithStoredForecasts, FailedPassesLeaveTheStoredForecastsInTheFile)
{
    startAndSettle();
    const std::vector expected { WeatherSource::metNorway, WeatherSource::nws };
    for (int pass = 1; pass <= 25; ++pass) {
        model->refreshWeather();
        ASSERT_TRUE(pumpUntil([&] { return passEnded(pass); }));
        model->flushForecastWrites();
        ASSERT_EQ(storedSources(), expected) << "after failed pass " << pass + 1;
    }
    EXPECT_EQ(model->state().weatherMessage, "Could not update. Any saved forecast is shown with its age.");
}

INSTANTIATE_TEST_SUITE_P(WeatherLoop, OfflineWithStoredForecasts, ::testing::Values(600, 4 * 3600));

// Offline with a keyring that has not answered yet: the stored forecast of a keyed source waits
// for the answer through the failed passes, in the file as well as in the model.
class SilentKeyringWithStoredForecasts : public SilentKeyringWeatherTest {
protected:
    void store() override { storeForecasts({ fresh(WeatherSource::metNorway), fresh(WeatherSource::pirateWeather) }); }
};

TEST_F(SilentKeyringWithStoredForecasts, TheKeyedForecastOutlivesPassesBeforeTheAnswer)
{
    countPasses();
    model->start();
    const std::vector expected { WeatherSource::metNorway, WeatherSource::pirateWeather };
    for (int pass = 0; pass < 3; ++pass) {
        if (pass > 0)
            model->refreshWeather();
        ASSERT_TRUE(pumpUntil([&] { return model->state().weatherBusy; }));
        clock.advance(Seconds(3));
        ASSERT_TRUE(pumpUntil([&] { return passEnded(pass); }));
        model->flushForecastWrites();
        ASSERT_EQ(storedSources(), expected) << "after failed pass " << pass + 1;
    }
    EXPECT_FALSE(model->deployedSourcesKnown());

    silent->gate.open();
    ASSERT_TRUE(pumpUntil([&] { return model->deployedSourcesKnown(); }));
    drainEvents();
    std::vector<WeatherSource> shown;
    for (const auto& forecast : model->state().forecasts)
        shown.push_back(forecast.source);
    EXPECT_EQ(shown, expected);
}

} // namespace
} // namespace tallyvane
