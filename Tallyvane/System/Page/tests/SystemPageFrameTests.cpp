/*
 * Checks the system page's summary line, its choice of physical memory and its assignment of app
 * colours by passing hand-made values straight to the frame's functions, with no page or monitor
 * built. The expected texts and palette places are literals, so a change of wording, rounding,
 * colour order or palette size shows up here.
 */
#include <gtest/gtest.h>

#include "Tallyvane/System/Page/SystemFormat.h"
#include "Tallyvane/System/Page/SystemPageFrame.h"
#include "Tallyvane/System/Page/tests/SystemPageTestSupport.h"

namespace tallyvane {
namespace {

TEST(SystemPageFrame, SummaryLineShowsUpdateAndSourceOnlyWithASnapshot)
{
    const auto zone = *Calendar::named("Europe/Berlin");
    EXPECT_EQ(
        SystemPageFrame::machineSummary(10, 17'179'869'184.0, std::nullopt, zone, ClockText::HourCycle::twentyFourHour),
        "10 cores \u00b7 16 GB");
    ProcessUsageSnapshot snapshot;
    snapshot.time = zone.instant(2026, 12, 13, 14, 5);
    // 1'610'612'736 bytes are 1.5 GiB, which the line rounds to a whole "2 GB". The same zone
    // builds and prints the time, so 14:05 holds on a machine in another zone.
    EXPECT_EQ(
        SystemPageFrame::machineSummary(10, 1'610'612'736.0, snapshot, zone, ClockText::HourCycle::twentyFourHour),
        "10 cores \u00b7 2 GB \u00b7 updated 14:05 \u00b7 estimates");
    snapshot.fromHelper = true;
    EXPECT_EQ(
        SystemPageFrame::machineSummary(4, 8 * SystemFormat::kGiB, snapshot, zone, ClockText::HourCycle::twelveHour),
        "4 cores \u00b7 8 GB \u00b7 updated 2:05 PM \u00b7 exact");
}

TEST(SystemPageFrame, PhysicalMemoryPrefersTheGauge)
{
    EXPECT_EQ(SystemPageFrame::physicalMemory({ { "memory.physical", 42 } }, 7), 42);
    EXPECT_EQ(SystemPageFrame::physicalMemory({}, 7), 7);
}

TEST(SystemPageFrame, ColoursGoToTheSixLargestThenTheFiveBusiest)
{
    // m0..m5 lead by memory; c0..c3 and m6 lead by CPU, m6 being seventh by memory and fifth by CPU.
    ProcessUsageSnapshot snapshot;
    // Memory falls from 1000 to 994, leaving m6 just outside the six memory places; its later CPU
    // of 50 ranks behind 90 to 87.
    for (int i = 0; i < 7; ++i)
        snapshot.apps.push_back(SystemPageTests::app("m" + std::to_string(i), 1000 - std::uint64_t(i), 0));
    for (int i = 0; i < 4; ++i)
        snapshot.apps.push_back(SystemPageTests::app("c" + std::to_string(i), 1, 90 - i));
    snapshot.apps[6].cpu = 50;
    snapshot.apps.push_back(SystemPageTests::app("late", 1, 40)); // sixth by CPU
    const SystemPageFrame::AppColorOrder order(snapshot);
    EXPECT_EQ(
        order.names(), (std::vector<std::string> { "m0", "m1", "m2", "m3", "m4", "m5", "c0", "c1", "c2", "c3", "m6" }));
    EXPECT_EQ(order.paletteIndex("m0"), 0u);
    EXPECT_EQ(order.paletteIndex("c2"), 0u); // the ninth name wraps to the first colour
    // Position 10 in a palette of eight: 10 mod 8 = 2.
    EXPECT_EQ(order.paletteIndex("m6"), 2u);
    EXPECT_EQ(order.paletteIndex("late"), std::nullopt);
    // Without a snapshot no app is ranked, so even "m0" gets no colour.
    EXPECT_EQ(SystemPageFrame::AppColorOrder(std::nullopt).paletteIndex("m0"), std::nullopt);
}

} // namespace
} // namespace tallyvane
