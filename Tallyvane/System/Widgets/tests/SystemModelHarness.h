#pragma once

#include <memory>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/OfflineGeocoder.h"
#include "Tallyvane/System/Widgets/tests/SystemHarness.h"

namespace tallyvane {

// The system harness with a central model on the same defaults and clock (not started), whose
// place search is offline.
class SystemModelHarness : public SystemHarness {
protected:
    void SetUp() override
    {
        SystemHarness::SetUp();
        journal = std::make_unique<RuntimeJournal>(std::nullopt, clock, SystemLog {});
        model = std::make_unique<AppModel>(AppModelServices { .defaults = *defaults,
            .journal = *journal,
            .events = events,
            .clock = clock,
            .loopClock = clock,
            .geocoder = offlineGeocoder() });
    }
    void TearDown() override
    {
        // Views go first (they observe both), then the monitor, then the model.
        dropViews();
        monitor.reset();
        model.reset();
        SystemHarness::TearDown();
    }
    virtual void dropViews() { }

    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;
};

} // namespace tallyvane
