#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Linux/ProcTableSource.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/System/ProcessMonitor.h"

namespace tallyvane {

// A process monitor on this machine's /proc, on a manual clock kept in step with the real one.
class RealTableMonitor : public TemporaryHome {
protected:
    void TearDown() override
    {
        m_monitor.reset();
        settle();
        TemporaryHome::TearDown();
    }
    void startMonitor(Seconds readInterval, std::optional<std::filesystem::path> archiveFile = std::nullopt)
    {
        m_monitor = std::make_unique<ProcessMonitor>(ProcessMonitor::Services { .clock = m_clock,
            .workers = m_workers,
            .table = std::make_shared<ProcTableSource>(),
            .ticks = nullptr,
            .archiveFile = std::move(archiveFile),
            .processors = int(std::thread::hardware_concurrency()),
            .readInterval = readInterval });
        m_monitor->start({});
    }
    void settle()
    {
        for (int round = 0; round < 8; ++round) {
            ASSERT_TRUE(pumpUntil([&] { return m_workers.active() == 0; }));
            m_clock.advance(Seconds(0));
            drainEvents();
        }
    }
    // Lets a little real time pass and moves the monitor's clock up to it.
    void follow()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const Date now = std::chrono::system_clock::now();
        if (now > m_clock.now())
            m_clock.advance(now - m_clock.now());
        settle();
    }
    // Follows until a read after `time` has been published.
    void followPast(Date time)
    {
        while (!(m_monitor->latest() && m_monitor->latest()->time > time))
            follow();
    }

    ManualLoopClock m_clock { std::chrono::system_clock::now() };
    LoopWorkers m_workers;
    std::unique_ptr<ProcessMonitor> m_monitor;
};

} // namespace tallyvane
