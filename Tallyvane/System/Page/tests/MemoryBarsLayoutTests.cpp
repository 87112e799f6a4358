#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "SystemCore/tests/MeasuredMemory.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/System/Page/MemoryBarViews.h"
#include "Tallyvane/System/Page/MemoryBarsLayout.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane {
namespace {

TEST(MemoryBarsLayout, StackScalesToTheLargerOfInstalledAndHeld)
{
    // Rows short of the installed memory: the bar ends early and the marker sits at the right end.
    auto stack = MemoryBarsLayout::stack({ { "a", 50 }, { "b", 9 }, { "c", 5 }, { "d", 0.5 } }, 100, 1000);
    ASSERT_EQ(stack.segments.size(), 3u); // 0.5 % is left out
    EXPECT_DOUBLE_EQ(stack.segments[0].width, 499);
    EXPECT_TRUE(stack.segments[0].named);
    EXPECT_DOUBLE_EQ(stack.segments[1].x, 500);
    EXPECT_TRUE(stack.segments[1].named); // 9 %
    EXPECT_FALSE(stack.segments[2].named); // 5 %
    EXPECT_DOUBLE_EQ(stack.markerX, 999);
    EXPECT_DOUBLE_EQ(stack.labelX, 890); // kept 110 points from the right edge

    // Rows beyond it: the marker stands inside the bar.
    stack = MemoryBarsLayout::stack({ { "a", 150 }, { "b", 50 } }, 100, 1000);
    EXPECT_DOUBLE_EQ(stack.markerX, 499);
    EXPECT_DOUBLE_EQ(stack.labelX, 450);
    stack = MemoryBarsLayout::stack({ { "a", 10'000 } }, 100, 1000);
    EXPECT_DOUBLE_EQ(stack.labelX, 0);
    EXPECT_EQ(MemoryBarsLayout::stack({}, 24.5 * SystemFormat::kGiB, 500).label, "25 GB installed");
}

TEST(MemoryBarsLayout, PlacementsNeverGoNegativeAndTheWholeHoldsTheSwap)
{
    const SystemReadings::Values latest { { "memory.physical", 100 }, { "memory.wired", 50 },
        { "memory.compressed", 40 }, { "memory.free", 30 }, { "memory.swap", 100 } };
    const auto places = MemoryBarsLayout::placements(latest);
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0].label, "In RAM");
    EXPECT_EQ(places[0].bytes, 0);
    EXPECT_EQ(places[2].label, "Kernel and locked");
    EXPECT_EQ(MemoryBarsLayout::placementWhole(latest), 200);
    EXPECT_EQ(MemoryBarsLayout::placementWidths(places, 200, 400), (std::vector<double> { 0, 79, 99, 59, 199 }));
    const auto empty = MemoryBarsLayout::placements({});
    EXPECT_EQ(MemoryBarsLayout::placementWhole({}), 1);
    for (const auto& place : empty)
        EXPECT_EQ(place.bytes, 0);
}

// Where memory sits, from one reading of the kernel: in RAM, compressed and wired add up to what
// free(1) calls used, and "Free" is the rest of the installed memory (MemAvailable).
TEST(MemoryBarsLayout, PlacementsOfAMeasuredReadingAgreeWithFree)
{
    const auto places = MemoryBarsLayout::placements(MeasuredMemory::latest());
    ASSERT_EQ(places.size(), 5u);
    EXPECT_DOUBLE_EQ(places[0].bytes + places[1].bytes + places[2].bytes, MeasuredMemory::kUsedBytes);
    EXPECT_DOUBLE_EQ(places[3].bytes, MeasuredMemory::kTotalBytes - MeasuredMemory::kUsedBytes);
    EXPECT_EQ(places[4].bytes, 0);
    EXPECT_EQ(SystemFormat::bytes(places[0].bytes), "4.3 GB");
}

// A block too narrow for its name shows none rather than a cut one ("Command-lin…").
TEST(MemoryStackBar, ABlockWritesItsWholeNameOrNone)
{
    const QFont caption = TextStyles::font(TextStyle::caption);
    const QString name = QStringLiteral("Command-line tools");
    const double whole = QFontMetricsF(caption).horizontalAdvance(name);
    EXPECT_EQ(MemoryStackBar::blockText(name, caption, whole), name);
    EXPECT_EQ(MemoryStackBar::blockText(name, caption, whole - 1), QString());
}

} // namespace
} // namespace tallyvane
