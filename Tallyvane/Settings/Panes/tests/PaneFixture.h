/*
 * Gives the settings pane tests real stores to work on, in a temporary home and on a clock set by
 * hand. SetUp prepares the defaults; the accessors then make the central model and the three
 * stores on first use, and each store asks for the model itself, so a test needs no fixed order of
 * calls. What a test wants read at the start has to be in the defaults before the first accessor
 * call. TearDown takes the stores apart before the model they were made over.
 */
#pragma once

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Linux/AutostartEntry.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/tests/StoreFixture.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Model/tests/ModelTestBench.h"
#include "Tallyvane/Model/tests/OfflineWeatherClient.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

inline const Place kBerlin { "Berlin, Germany", 52.52, 13.405 };

// A started central model in a temporary home (weather collected for Berlin through an offline
// client, bandwidth and models not collected, an in-memory keyring, a private autostart file) on a
// ManualLoopClock, and the three meter stores over it, made when first asked for.
class PaneFixture : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
        defaults->set(BandwidthSettingsStore::kMigrationMarker, { true });
    }
    void TearDown() override
    {
        // The stores were given the model, so they go first; the model was given the journal and
        // the defaults, which live on until the fixture is destroyed.
        m_usage.reset();
        m_bandwidth.reset();
        m_weather.reset();
        // A test that never asked for the model has none to stop.
        if (m_model)
            m_model->terminate();
        m_model.reset();
        // Static state that would otherwise carry one test's accounts into the next.
        ModelKind::setClaudeAccounts({});
        drainEvents();
        TemporaryHome::TearDown();
    }
    // Settings stored before the model reads them.
    AppSettings initialSettings() const
    {
        AppSettings settings;
        settings.place = kBerlin;
        settings.bandwidth.collect = false;
        settings.models.collect = false;
        return settings;
    }
    AppModel& model()
    {
        if (!m_model) {
            // Settings a test stored itself are left alone; the initial ones fill the gap.
            if (!defaults->data("settings.v1"))
                defaults->set("settings.v1", { DefaultsData { nlohmann::json(initialSettings()).dump() } });
            // Made first, because the model's services are built from it.
            journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
            m_model = std::make_unique<AppModel>(AppModelServices { .defaults = *defaults,
                .journal = *journal,
                .events = events,
                .clock = clock,
                .loopClock = clock,
                .keys = keys,
                .autostart
                = AutostartEntry(root() / "config" / "autostart" / "tallyvane.desktop", "/usr/bin/tallyvane"),
                .weatherClient = offlineWeatherClient(clock),
                .geocoder = geocoder });
            m_model->start();
        }
        return *m_model;
    }
    WeatherStore& weather()
    {
        if (!m_weather)
            m_weather = std::make_unique<WeatherStore>(WeatherStore::Services { .model = model(),
                .defaults = *defaults,
                .events = events,
                .clock = clock,
                .calendar = Calendar::utc() });
        return *m_weather;
    }
    BandwidthModel& bandwidth()
    {
        if (!m_bandwidth) {
            BandwidthModelServices services { .clock = clock, .http = unreachableClient() };
            // An empty list, so the result does not depend on the network of the machine running
            // the tests.
            services.readConnections = [] { return std::vector<NetworkIdentity::Connection> {}; };
            m_bandwidth = std::make_unique<BandwidthModel>(model(), services);
        }
        return *m_bandwidth;
    }
    UsageStore& usage()
    {
        // The fixed locale and time zone keep formatted text independent of the machine's own
        // settings.
        if (!m_usage)
            m_usage = std::make_unique<UsageStore>(UsageStore::Services { .model = model(),
                .defaults = *defaults,
                .events = events,
                .clock = clock,
                .format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() } });
        return *m_usage;
    }
    AppSettings storedSettings() const { return AppSettings::load(defaults->data("settings.v1")); }

    // Starts at a fixed time. Declared before the model and the stores that use it, so it is
    // destroyed after them.
    ManualLoopClock clock { dateFromUnixSeconds(1'765'000'000) };
    AppEvents events;
    std::shared_ptr<SecretStore> keys = std::make_shared<testing::MemoryKeyring>();
    // Left null here; a test that needs one sets it before the first call of model().
    std::shared_ptr<PlaceGeocoder> geocoder;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<WeatherStore> m_weather;
    std::unique_ptr<BandwidthModel> m_bandwidth;
    std::unique_ptr<UsageStore> m_usage;
};

} // namespace tallyvane
