#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Linux/AutostartEntry.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"

namespace tallyvane {

// A central model in a temporary home whose "now" and waits are one ManualLoopClock. Tests set the
// sources (none: the machine's own) before the first model().
class ModelFixture : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        m_defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
        // The one-time move of a 1-second interval to 3 s is done: tests choose 1 s freely.
        m_defaults->set(BandwidthSettingsStore::kMigrationMarker, { true });
    }
    void TearDown() override
    {
        m_model.reset();
        // Cancelled loops end at the next turn of the event loop: give them that turn.
        drainEvents();
        TemporaryHome::TearDown();
    }
    std::filesystem::path cache() const { return root() / "data" / "Skyloam" / "cache"; }
    std::filesystem::path autostartFile() const { return root() / "config" / "autostart" / "tallyvane.desktop"; }
    AppModel& model()
    {
        if (!m_model) {
            std::filesystem::create_directories(cache());
            m_journal = std::make_unique<RuntimeJournal>(cache(), m_clock, SystemLog {});
            m_model = std::make_unique<AppModel>(AppModelServices { .defaults = *m_defaults,
                .journal = *m_journal,
                .events = m_events,
                .clock = m_clock,
                .loopClock = m_clock,
                .sleep = m_modelSleep,
                .interfaceCounters = m_interfaceCounters,
                .processTraffic = m_processTraffic,
                .autostart = AutostartEntry(autostartFile(), m_executable, m_systemAutostartFiles),
                .system = m_machine,
                .location = m_location,
                .geocoder = m_geocoder });
        }
        return *m_model;
    }

    ManualLoopClock m_clock { dateFromUnixSeconds(1'765'000'000) };
    AppEvents m_events;
    SleepNotifier* m_modelSleep = nullptr;
    MachineCollector* m_machine = nullptr;
    std::shared_ptr<const InterfaceCounterSource> m_interfaceCounters;
    std::shared_ptr<ProcessTrafficSource> m_processTraffic;
    std::filesystem::path m_executable = "/usr/bin/tallyvane";
    std::vector<std::filesystem::path> m_systemAutostartFiles;
    LocationProvider* m_location = nullptr;
    std::shared_ptr<PlaceGeocoder> m_geocoder;
    std::unique_ptr<DefaultsStore> m_defaults;
    std::unique_ptr<RuntimeJournal> m_journal;
    std::unique_ptr<AppModel> m_model;
};

} // namespace tallyvane
