/*
 * Drives a UsageHistorySection with pointer reports, the keyboard button and the slider, and
 * checks the readout text that comes out. Two Codex readings are placed so that one slider step
 * crosses from the later to the earlier, which makes the step visible in the figure. The moment,
 * locale and time zone are passed in, so the expected texts don't depend on the machine.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "Tallyvane/Models/Cards/UsageHistoryChart.h"
#include "Tallyvane/Models/Cards/UsageHistorySection.h"

namespace tallyvane {
namespace {

// 2026-12-12 15:41 UTC, a Saturday.
const Date kSectionNow = dateFromUnixSeconds(1'797'090'060);

// Fills in the secondary percentage alone. The time counts back from kSectionNow, so
// weeklyEntry(300, 30) was captured at 3:36 PM.
UsageHistoryEntry weeklyEntry(double secondsAgo, double used)
{
    UsageHistoryEntry entry;
    entry.provider = ProviderKind::codex;
    entry.capturedAt = kSectionNow - Seconds(secondsAgo);
    entry.secondaryUsedPercent = used;
    return entry;
}

TEST(UsageHistorySectionTest, KeyboardInspectionTakesTheReadoutFromThePointer)
{
    std::vector<HistoryRange> chosen;
    UsageHistorySection section([&](HistoryRange range) { chosen.push_back(range); },
        { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() });
    section.setInputs({ .entries = { weeklyEntry(900, 20), weeklyEntry(300, 30) },
        .range = HistoryRange::day,
        .visibleProviders = { ProviderKind::codex },
        .now = kSectionNow });
    section.resize(400, 320);
    section.show();
    ASSERT_NE(section.chart(), nullptr);
    EXPECT_EQ(section.readout()->text(), "Move over the graph to inspect readings");
    EXPECT_FALSE(section.slider()->isVisible());

    // Fraction 1 is the right edge of the plot, the moment `now`; the newest reading, 30% from
    // 3:36 PM, still holds there.
    section.pointerReported(1.0);
    EXPECT_EQ(section.readout()->text(), "Sat 3:41 PM \u00b7 Codex 30%");
    EXPECT_EQ(section.chart()->layout().inspectionX, section.chart()->layout().plot.right());

    section.keyboardButton()->click();
    EXPECT_TRUE(section.slider()->isVisible());
    EXPECT_EQ(section.slider()->value(), 168);
    EXPECT_EQ(section.keyboardButton()->accessibleName(), "Close history inspection");
    // With the slider open, a pointer report must leave the inspected fraction at 1.
    section.pointerReported(0.1);
    EXPECT_EQ(section.inspection().fraction, 1);
    // One step back on the day range is 24 h / 168, about 8.6 minutes: before the 30% reading.
    section.slider()->setValue(167);
    // The time shown is the inspected moment, not the reading's own: 3:41:00 less 514 seconds
    // falls in 3:32, where the reading of 3:26 is the latest.
    EXPECT_EQ(section.readout()->text(), "Sat 3:32 PM \u00b7 Codex 20%");
    EXPECT_EQ(section.slider()->accessibleDescription(), section.readout()->text());

    // New inputs keep the inspection; the keyboard button clears it.
    section.setInputs({ .entries = { weeklyEntry(900, 20), weeklyEntry(300, 30) },
        .range = HistoryRange::day,
        .visibleProviders = { ProviderKind::codex },
        .now = kSectionNow,
        .showsAvailable = true });
    // Same moment and reading, now shown as what is left: 100 - 20 = 80.
    EXPECT_EQ(section.readout()->text(), "Sat 3:32 PM \u00b7 Codex 80%");
    section.keyboardButton()->click();
    EXPECT_EQ(section.readout()->text(), "Move over the graph to inspect readings");
    EXPECT_FALSE(section.slider()->isVisible());
    // Neither inspecting nor setting inputs may report a range through the callback.
    EXPECT_TRUE(chosen.empty());
}

} // namespace
} // namespace tallyvane
