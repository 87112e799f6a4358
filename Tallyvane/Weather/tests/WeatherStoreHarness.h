#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <optional>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/OfflineWeatherClient.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

// A started central model in a temporary home with a configured place, an offline weather client
// and the weather store over it, all on a manual clock and in UTC.
class WeatherStoreHarness : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
    }
    void TearDown() override
    {
        if (model)
            model->terminate();
        m_store.reset();
        model.reset();
        TemporaryHome::TearDown();
    }
    WeatherStore& build(std::optional<Place> place)
    {
        // The store registers with its model, so it goes first.
        m_store.reset();
        AppSettings settings;
        settings.place = place;
        defaults->set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
        model = std::make_unique<AppModel>(AppModelServices { .defaults = *defaults,
            .journal = *journal,
            .events = events,
            .clock = clock,
            .keys = keys,
            .weatherClient = weatherClient ? weatherClient : offlineWeatherClient(clock, requests) });
        model->start();
        m_store = std::make_unique<WeatherStore>(WeatherStore::Services {
            .model = *model, .defaults = *defaults, .events = events, .clock = clock, .calendar = Calendar::utc() });
        return *m_store;
    }

    ManualClock clock;
    // The model's weather client; none: one whose every request is refused at once.
    std::shared_ptr<WeatherClient> weatherClient;
    // The weather requests refused so far.
    std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);
    AppEvents events;
    // The weather keys' keyring; none: the Secret Service.
    std::shared_ptr<SecretStore> keys;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<WeatherStore> m_store;
};

} // namespace tallyvane
