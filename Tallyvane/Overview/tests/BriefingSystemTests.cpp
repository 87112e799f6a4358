/*
 * Checks the system and device parts of the briefing: the system verdict, figures from stored
 * gauges, idle memory holders, and signal, battery, disk and speed test values. stores.latest and
 * stores.recentCPU hold readings of the moment, gauge() adds buckets to the archive, and build()
 * draws on them together. Many values sit exactly on a limit or just past it, so a changed
 * comparison shows up here.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;
using Tone = OverviewBriefing::Tone;
using Pressure = SystemMonitor::PressureLevel;

TEST(BriefingSystem, VerdictRulesInOrder)
{
    // Memory pressure comes first, then heat, then CPU: the memory warning beats a critical
    // temperature, and serious heat beats a CPU at 99.7 %. CPU counts as busy from exactly 80, and
    // the percentage is cut, not rounded, so 99.7 reads 99. A fair or unknown thermal state raises
    // nothing, and without a CPU or pressure reading a nominal one leaves the verdict plain.
    const struct {
        std::optional<double> cpu;
        std::optional<Pressure> pressure;
        ThermalState thermal;
        double swap;
        OverviewBriefing::Verdict verdict;
    } cases[] = {
        { 79.9, std::nullopt, ThermalState::nominal, 0, { "Normal", Tone::good } },
        { 80, std::nullopt, ThermalState::fair, 0, { "CPU busy \u00b7 80%", Tone::warn } },
        { 99.7, Pressure::normal, ThermalState::unknown, 0, { "CPU busy \u00b7 99%", Tone::warn } },
        { 99.7, std::nullopt, ThermalState::serious, 0, { "Running hot \u00b7 throttling likely", Tone::warn } },
        { std::nullopt, std::nullopt, ThermalState::critical, 0,
            { "Running hot \u00b7 throttling likely", Tone::warn } },
        { std::nullopt, Pressure::warning, ThermalState::critical, 0,
            { "Memory warning \u00b7 0.0 GB swap", Tone::warn } },
        { 10, Pressure::critical, ThermalState::nominal, 12.4 * kGiB,
            { "Memory critical \u00b7 12 GB swap", Tone::bad } },
        { std::nullopt, std::nullopt, ThermalState::nominal, 0, { "Reading the system\u2026", Tone::plain } },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        stores.pressure = c.pressure;
        stores.thermal = c.thermal;
        if (c.cpu)
            stores.recentCPU = { { stores.now - Seconds(5), *c.cpu } };
        // A swap of 0 stores no reading, so the "0.0 GB" in the memory warning stands for an
        // absent value.
        if (c.swap > 0)
            stores.latest["memory.swap"] = c.swap;
        EXPECT_EQ(stores.build().systemVerdict, c.verdict) << c.verdict.text;
    }
}

// Between the two builds just the monitoring flag changes: the 55 is still stored but no longer
// counts as the current load.
TEST(BriefingSystem, CPUFallsBackToTheLatestValueOnlyWhileMonitoring)
{
    FakeStores stores;
    stores.latest["cpu.total"] = 55;
    stores.recentCPU = { { stores.now - Seconds(120), 90 } }; // too old for the average
    EXPECT_EQ(stores.build().cpu, 55);
    stores.monitoring = false;
    EXPECT_EQ(stores.build().cpu, std::nullopt);
}

TEST(BriefingSystem, WindowFiguresFromTheGaugeArchive)
{
    FakeStores stores;
    const auto now = stores.now; // 14:30
    const auto midnight = local(2026, 6, 10, 0);
    // Yesterday's window runs from its midnight to 14:30, so 10 and 30 average to 20 and the 99 at
    // 15:00 stays out.
    stores.gauge(midnight - hours(24), { { "cpu.total", 10 } }, 3600);
    stores.gauge(midnight - hours(24) + hours(14), { { "cpu.total", 30 } }, 3600);
    stores.gauge(midnight - hours(24) + hours(15), { { "cpu.total", 99 } }, 3600); // after this time yesterday
    // The hour round six hours ago includes its start and excludes its end: 2 GiB at 6.5 hours and
    // 4 GiB at 6 hours average to 3. The 9 GiB at 5.5 hours is left out there yet still sets the
    // peak.
    stores.gauge(now - hours(6.5), { { "memory.swap", 2 * kGiB } });
    stores.gauge(now - hours(5.5), { { "memory.swap", 9 * kGiB } }); // just outside the hour round six ago
    stores.gauge(now - hours(6), { { "memory.swap", 4 * kGiB } });
    // Today's average is (20 + 40) / 2 = 30; the swap buckets above carry no cpu.total and don't
    // pull it down.
    stores.gauge(midnight + hours(1), { { "cpu.total", 20 } });
    stores.gauge(midnight + hours(2), { { "cpu.total", 40 } });
    stores.gauge(now, { { "cpu.total", 90 } }); // starts at now: not before it
    const auto brief = stores.build();
    EXPECT_EQ(brief.cpuAvgToday, 30);
    EXPECT_EQ(brief.cpuAvgYesterday, 20); // every bucket weighs the same, hourly or minute
    EXPECT_EQ(brief.swap6hAgo, 3 * kGiB);
    EXPECT_EQ(brief.swapPeak, 9 * kGiB);
}

TEST(BriefingSystem, IdleMemoryHolders)
{
    // A double holds whole numbers of this size exactly, so one byte above 4 GiB can be told from
    // the limit.
    const double fourGiB = 4 * kGiB;
    const auto server = [](double bytes, double cpu, std::int64_t count = 1) {
        return ProcessItemUsage { "server", count, cpu, 0, std::uint64_t(bytes), true };
    };
    // An application is reported above 4 GiB and below 20 % CPU. Servers count one by one below
    // 0.5 % CPU and are reported when their sum is above 1 GiB: two entries of 0.5 GiB, one a byte
    // larger, make 2 + 3 = 5 processes, while the 3 GiB entry at exactly 0.5 % is left out. Their
    // application has just 10 bytes itself, which keeps it from showing up as a heavy holder.
    const struct {
        std::string name;
        std::vector<AppUsage> apps;
        std::optional<OverviewBriefing::HeldMemory> heavy;
        std::optional<OverviewBriefing::IdleServers> servers;
    } cases[] = {
        { "exactly 4 GiB", { { "Editor", 1, 0, std::uint64_t(fourGiB), 1, {} } }, std::nullopt, std::nullopt },
        { "a byte more at 19.9 %", { { "Editor", 19.9, 0, std::uint64_t(fourGiB) + 1, 1, {} } },
            OverviewBriefing::HeldMemory { "Editor", fourGiB + 1, "Editor" }, std::nullopt },
        { "busy", { { "Editor", 20, 0, std::uint64_t(fourGiB) + 1, 1, {} } }, std::nullopt, std::nullopt },
        // The heaviest application decides; a lighter idle one is not looked at. The system's own
        // group is never reported, and the resident size stands in for a missing estimate.
        { "heaviest only",
            { { "System", 0, 0, std::uint64_t(9 * kGiB), 1, {} }, { "Player", 50, std::uint64_t(6 * kGiB), 0, 1, {} },
                { "Editor", 0, 0, std::uint64_t(5 * kGiB), 1, {} } },
            std::nullopt, std::nullopt },
        { "servers at exactly 1 GiB",
            { { "Editor", 0, 0, 10, 1, { server(0.5 * kGiB, 0.1), server(0.5 * kGiB, 0.4) } } }, std::nullopt,
            std::nullopt },
        { "servers above 1 GiB",
            { { "Editor", 0, 0, 10, 1,
                { server(0.5 * kGiB, 0.1, 2), server(0.5 * kGiB + 1, 0.4, 3), server(3 * kGiB, 0.5) } } },
            std::nullopt, OverviewBriefing::IdleServers { 5, kGiB + 1 } },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        ProcessUsageSnapshot snapshot;
        snapshot.apps = c.apps;
        stores.processes = snapshot;
        const auto brief = stores.build();
        EXPECT_EQ(brief.idleHeavy, c.heavy) << c.name;
        EXPECT_EQ(brief.idleServers, c.servers) << c.name;
    }
}

TEST(BriefingDevice, SignalBatteryDiskAndSpeedTest)
{
    FakeStores stores;
    const auto now = stores.now;
    // Flags are stored as numbers: 0.2 for external power counts as off and 0.5 for charging as
    // on. The 90 minutes put the end of the charge at now + 90 × 60 s.
    stores.latest
        = { { "wifi.rssi", -58 }, { "battery.charge", 42 }, { "battery.external", 0.2 }, { "battery.charging", 0.5 },
              { "battery.minutes", 90 }, { "storage.important", 10e9 }, { "storage.total", 500e9 } };
    stores.gauge(now - hours(24 * 8), { { "wifi.rssi", -90 } }, 3600); // older than 7 days
    // The four signal values of the last 7 days, -70, -65, -60 and -55, give the upper middle one,
    // -60, as usual.
    stores.gauge(now - hours(50), { { "wifi.rssi", -70 }, { "storage.important", 99e9 } }, 3600);
    stores.gauge(now - hours(47), { { "wifi.rssi", -65 } }, 3600);
    // The disk comparison starts from this 12e9: the 99e9 at 50 hours is passed over, and the
    // bucket at 47 hours has no disk value. 10e9 now less 12e9 makes -2e9, dated 40 hours ago.
    stores.gauge(now - hours(40), { { "wifi.rssi", -60 }, { "storage.important", 12e9 } }, 3600);
    stores.gauge(now - hours(2), { { "wifi.rssi", -55 }, { "storage.important", 11e9 } });
    stores.speedTests = std::vector<SpeedTestResult>(2);
    // The test at the front of the list is the one reported.
    stores.speedTests[0].id = "NEW";
    stores.speedTests[1].id = "OLD";
    auto brief = stores.build();
    EXPECT_EQ(brief.rssi, -58);
    EXPECT_EQ(brief.rssiUsual, -60);
    EXPECT_EQ(brief.batteryCharge, 42);
    EXPECT_FALSE(brief.batteryOnPower);
    EXPECT_TRUE(brief.batteryCharging);
    EXPECT_EQ(brief.batteryRunsOut, now + Seconds(5400));
    EXPECT_EQ(brief.diskFree, 10e9);
    EXPECT_EQ(brief.diskTotal, 500e9);
    EXPECT_EQ(brief.diskChange, -2e9);
    EXPECT_EQ(brief.diskSince, now - hours(40));
    ASSERT_TRUE(brief.speedTest);
    EXPECT_EQ(brief.speedTest->id, "NEW");

    // Without a battery, or without its external flag, the machine counts as on power.
    stores.latest = { { "battery.present", 0 }, { "battery.charge", 42 }, { "battery.external", 0 } };
    brief = stores.build();
    EXPECT_FALSE(brief.batteryCharge);
    EXPECT_TRUE(brief.batteryOnPower);
    // The missing external flag counts as on power, so the 30 minutes left give no time at which
    // the battery runs out.
    stores.latest = { { "battery.charge", 42 }, { "battery.minutes", 30 } };
    brief = stores.build();
    EXPECT_TRUE(brief.batteryOnPower);
    EXPECT_FALSE(brief.batteryRunsOut);
    // Here the machine is on battery, but 0 minutes counts as no estimate, not as running out now.
    stores.latest = { { "battery.charge", 42 }, { "battery.external", 0 }, { "battery.minutes", 0 } };
    EXPECT_FALSE(stores.build().batteryRunsOut);
}

} // namespace
} // namespace tallyvane
