/*
 * Builds the application's main objects over a temporary home for tests, in two layers: the store,
 * journal, model and main view first, then a system monitor, its menu preferences and the meter
 * presentation. Each SetUp calls its base first and each TearDown calls its base last, so the
 * upper layer starts on a finished lower one and is gone before it. A fixture derived from these
 * has to keep that order.
 */
#pragma once

#include <memory>

#include "MeterCore/Clock.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/App/RootView.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/System/SystemMenuPreferences.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/Window/RootView.h"

namespace tallyvane {

// The central model under the window's frame, as the program builds them.
class FrameWithModel : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        m_defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
        m_journal = std::make_unique<RuntimeJournal>(std::nullopt, m_clock, SystemLog {});
        m_model = std::make_unique<AppModel>(
            AppModelServices { .defaults = *m_defaults, .journal = *m_journal, .events = m_events, .clock = m_clock });
        m_model->setPresentation(&m_presentation);
        m_view.reset(qobject_cast<RootView*>(makeRootController(*m_model, *m_defaults, m_events, m_panes)));
        ASSERT_TRUE(m_view);
    }
    void TearDown() override
    {
        // The view was made with a reference to the model, so it goes first. The store and the
        // journal live on until the fixture itself is destroyed.
        m_view.reset();
        m_model.reset();
        TemporaryHome::TearDown();
    }

    ManualClock m_clock { dateFromUnixSeconds(1'765'000'000) };
    AppEvents m_events;
    QObject m_presentation; // stands for the status items, which own the meter stores
    SettingsPaneSlots m_panes;
    std::unique_ptr<DefaultsStore> m_defaults;
    std::unique_ptr<RuntimeJournal> m_journal;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<RootView> m_view;
};

// The presentation the delegate builds over the model, with a system monitor of its own.
class FrameWithMeters : public FrameWithModel {
protected:
    void SetUp() override
    {
        FrameWithModel::SetUp();
        // The monitor runs on LoopClock's system clock, not on m_clock, so moving the manual clock
        // in a test does not move the monitor's time.
        m_system = std::make_unique<SystemMonitor>(SystemMonitor::Services { .defaults = *m_defaults,
            .clock = LoopClock::system(),
            .workers = m_workers,
            .cacheFolder = root() / "system-cache" });
        m_menu = std::make_unique<SystemMenuPreferences>(*m_defaults, m_events);
        m_meters = std::make_unique<MeterPresentation>(MeterPresentation::Services { .model = *m_model,
            .defaults = *m_defaults,
            .events = m_events,
            .openSettings = {},
            .quit = {},
            .system = m_system.get(),
            .systemMenu = m_menu.get() });
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp failed, hence the check. The presentation is
        // torn down and freed before the menu preferences and the monitor, which it holds as plain
        // pointers.
        if (m_meters)
            m_meters->tearDown();
        m_meters.reset();
        m_menu.reset();
        m_system.reset();
        FrameWithModel::TearDown();
    }

    LoopWorkers m_workers;
    std::unique_ptr<SystemMonitor> m_system;
    std::unique_ptr<SystemMenuPreferences> m_menu;
    std::unique_ptr<MeterPresentation> m_meters;
};

} // namespace tallyvane
