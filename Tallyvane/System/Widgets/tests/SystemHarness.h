#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/System/SystemMenuPreferences.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/System/Widgets/tests/FakeMachine.h"
#include "Tallyvane/System/Widgets/tests/FakeProcessTable.h"

namespace tallyvane {

// A system monitor on a fake machine and process table, its preferences and a manual clock.
class SystemHarness : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        defaults = std::make_unique<DefaultsStore>(root() / "defaults.json");
        preferences = std::make_unique<SystemMenuPreferences>(*defaults, events);
        machine = std::make_shared<FakeMachine>();
        table = std::make_shared<FakeProcessTable>();
        addProcess(100, 1, "builder", clock.now() - Seconds(3600), 1u << 30);
    }
    // A process of the user that has used no CPU yet.
    void addProcess(std::int32_t pid, std::int32_t ppid, const char* name, Date start, std::uint64_t resident)
    {
        table->entries[pid] = ProcessEntry { .pid = pid,
            .ppid = ppid,
            .uid = 1000,
            .name = name,
            .start = start,
            .cpuNanos = 0,
            .childNanos = 0,
            .resident = resident,
            .footprint = resident,
            .swapped = 0 };
    }
    void TearDown() override
    {
        monitor.reset();
        settle();
        TemporaryHome::TearDown();
    }
    SystemMonitor& makeMonitor()
    {
        monitor = std::make_unique<SystemMonitor>(SystemMonitor::Services { .defaults = *defaults,
            .clock = clock,
            .workers = workers,
            .machine = machine,
            .processTable = table,
            .processTicks = ticks,
            .processors = 8 });
        return *monitor;
    }
    // Lets every worker call finish and every loop run up to its next sleep.
    void settle()
    {
        for (int round = 0; round < 6; ++round) {
            ASSERT_TRUE(pumpUntil([&] { return workers.active() == 0; }));
            clock.advance(Seconds(0)); // the sampling thread's calls due now, and their replies
            drainEvents();
        }
    }
    // Starts the monitor on a machine exactly as busy as its one process, half a core of 8, and
    // lets the first two reads happen; the second one publishes.
    void startAtRest()
    {
        ticks->set(62'500 / 1000, {});
        makeMonitor().start(false);
        settle();
        run(10);
    }
    // Moves time on in half seconds; process 100 keeps half a core busy.
    void run(double seconds)
    {
        for (double passed = 0; passed < seconds; passed += 0.5) {
            table->spend(100, 250'000'000);
            clock.advance(Seconds(0.5));
            settle();
        }
    }

    ManualLoopClock clock;
    LoopWorkers workers;
    AppEvents events;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<SystemMenuPreferences> preferences;
    std::shared_ptr<FakeMachine> machine;
    std::shared_ptr<FakeProcessTable> table;
    // The host's ticks as the process monitor reads them.
    std::shared_ptr<FakeMachine> ticks = std::make_shared<FakeMachine>();
    std::unique_ptr<SystemMonitor> monitor;
};

} // namespace tallyvane
