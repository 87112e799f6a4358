/*
 * Tests the usage history graph in three parts: the geometry and labels of the chart, the texts of
 * the section around it, and the state of the inspection by pointer or keyboard. The layout tests
 * place hand-made series on a chart of fixed size, so pixel positions can be worked out by hand.
 * The section tests start from history entries and check which readings count at an inspected
 * moment. An inspected moment is a fraction of the shown range, with 0 at the left edge and 1 at
 * now.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Models/UsageHistoryChartLayout.h"
#include "Tallyvane/Models/UsageHistorySectionContent.h"

namespace tallyvane {
namespace {

const ModelTimeFormat kHistoryUS { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
// 2026-12-12 15:41 UTC, a Saturday.
const Date kHistoryNow = dateFromUnixSeconds(1'797'090'060);

// Positive seconds go back in time, so a larger number is an older point.
Date before(double seconds)
{
    return kHistoryNow - Seconds(seconds);
}

// Takes one gap flag for each pair of neighbouring points, so the list is one shorter than the
// points and empty for a single point. The points must be given oldest first.
HistoryGraphSeries series(ProviderKind provider, std::vector<std::pair<Date, double>> points, std::vector<bool> gaps)
{
    HistoryGraphSeries line;
    line.provider = provider;
    for (const auto& [date, value] : points)
        line.points.push_back({ date, value });
    // Segment k - 1 joins points k - 1 and k by index. With too few flags, at() throws instead of
    // reading past the end.
    for (std::size_t k = 1; k < line.points.size(); ++k)
        line.segments.push_back({ std::int64_t(k - 1), std::int64_t(k), bool(gaps.at(k - 1)), false });
    return line;
}

// A 442 x 158 chart: the plot is 400 x 134 from (38, 6).
UsageHistoryChartLayout chart(const HistoryGraphData& data, HistoryRange range, bool shade = true,
    std::optional<double> inspection = std::nullopt)
{
    // The margins are 38 on the left, 4 on the right, 6 above and 18 below, so the plot's right
    // edge is at x = 438 and its bottom at y = 140. Most positions below are worked out from
    // these.
    return UsageHistoryChartLayout::make(data, range, shade, kHistoryNow, inspection, QSizeF(442, 158), {}, kHistoryUS);
}

std::vector<std::string> texts(const std::vector<UsageHistoryChartLayout::AxisLabel>& labels)
{
    std::vector<std::string> result;
    for (const auto& label : labels)
        result.push_back(label.text);
    return result;
}

TEST(UsageHistoryChartLayoutTest, ScaleAndAxisLabels)
{
    HistoryGraphData data { { series(ProviderKind::codex, { { before(3'600), 37 } }, {}) }, std::nullopt };
    auto week = chart(data, HistoryRange::week);
    EXPECT_EQ(week.plot, QRectF(38, 6, 400, 134));
    // The highest value is 37, so the scale ends at 50 with five steps of 10.
    EXPECT_EQ(texts(week.valueLabels), (std::vector<std::string> { "50%", "40%", "30%", "20%", "10%", "0%" }));
    // Value labels run from the top down: the first is at the plot's top edge and the 0% at its
    // bottom.
    EXPECT_DOUBLE_EQ(week.valueLabels.front().position, 6);
    EXPECT_DOUBLE_EQ(week.valueLabels.back().position, 140);
    EXPECT_EQ(
        texts(week.timeLabels), (std::vector<std::string> { "Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Now" }));
    EXPECT_DOUBLE_EQ(week.timeLabels.back().position, 438);

    // A flat zero still gets a scale up to 25%, as does a chart without any series.
    data.series[0].points[0].usedPercent = 0;
    EXPECT_EQ(texts(chart(data, HistoryRange::week).valueLabels),
        (std::vector<std::string> { "25%", "20%", "15%", "10%", "5%", "0%" }));
    EXPECT_EQ(texts(chart({}, HistoryRange::week).valueLabels).front(), "25%");

    const auto day = chart(data, HistoryRange::day);
    // The day chart goes up to 100 for the same data that gave the week chart a top of 25.
    EXPECT_EQ(day.scaleTop, 100);
    EXPECT_EQ(texts(day.timeLabels), (std::vector<std::string> { "3 PM", "3 AM", "3 PM" }));
    // The middle label is twelve hours back, halfway along the plot: 38 + 200.
    EXPECT_DOUBLE_EQ(day.timeLabels[1].position, 238);

    // A plot with no room is one point wide and high.
    const auto tiny = UsageHistoryChartLayout::make(
        data, HistoryRange::day, false, kHistoryNow, std::nullopt, QSizeF(10, 10), {}, kHistoryUS);
    EXPECT_EQ(tiny.plot.size(), QSizeF(1, 1));
}

TEST(UsageHistoryChartLayoutTest, StepsAreasAndMarkers)
{
    const double day = 86'400;
    HistoryGraphData data {
        {
            // At the left edge, 12 h later (a gap), then now.
            series(ProviderKind::claude, { { before(day), 20 }, { before(day / 2), 50 }, { kHistoryNow, 140 } },
                { true, false }),
            // One second before the span, then one point on the chart.
            series(ProviderKind::codex, { { before(day + 1), 10 }, { before(day / 4), 25 } }, { false }),
        },
        std::nullopt
    };
    const auto layout = chart(data, HistoryRange::day);
    ASSERT_EQ(layout.series.size(), 2u);
    const auto& claude = layout.series[0];
    ASSERT_EQ(claude.steps.size(), 2u);
    EXPECT_TRUE(claude.steps[0].dashed);
    EXPECT_FALSE(claude.steps[1].dashed);
    // From (38, 20% up) across to x = 238, then up to 50%.
    EXPECT_EQ(claude.steps[0].path[0], QPointF(38, 140 - 0.2 * 134));
    // A step holds the old value until the time of the next reading and only then goes up or down.
    // No slanted line suggests values between two readings.
    EXPECT_EQ(claude.steps[0].path[1], QPointF(238, 140 - 0.2 * 134));
    EXPECT_EQ(claude.steps[0].path[2], QPointF(238, 140 - 0.5 * 134));
    // Above the scale: drawn at its top.
    EXPECT_EQ(claude.marker, QPointF(438, 6));
    // The gap has no area; the solid segment's area closes along the plot's bottom.
    ASSERT_EQ(claude.areas.size(), 1u);
    // Points 3 and 4 are the lower corners, right one first, so the outline runs back under the
    // segment.
    EXPECT_EQ(claude.areas[0][3], QPointF(438, 140));
    EXPECT_EQ(claude.areas[0][4], QPointF(238, 140));

    const auto& codex = layout.series[1];
    // The only segment starts one second before the span, and it is left out as a whole instead of
    // being cut at the edge. The marker of the last point remains.
    EXPECT_TRUE(codex.steps.empty());
    EXPECT_TRUE(codex.areas.empty());
    // Six hours back is three quarters of the day's width, which is 300 of 400.
    EXPECT_EQ(codex.marker, QPointF(38 + 300, 140 - 0.25 * 134));

    // With shading off there are no areas, although the solid segment is still there.
    EXPECT_TRUE(chart(data, HistoryRange::day, false).series[0].areas.empty());
}

TEST(UsageHistoryChartLayoutTest, InspectionRuleAndPointer)
{
    const auto layout = chart({}, HistoryRange::week, true, 0.25);
    // A quarter of the plot's width from its left edge: 38 + 0.25 * 400.
    EXPECT_EQ(layout.inspectionX, 138);
    EXPECT_FALSE(chart({}, HistoryRange::week).inspectionX);
    // Pointer positions outside the plot are held at its nearer edge, so 0 gives 0 and 500 gives
    // 1.
    for (const auto& [x, fraction] :
        std::vector<std::pair<double, double>> { { 0, 0 }, { 38, 0 }, { 238, 0.5 }, { 438, 1 }, { 500, 1 } })
        EXPECT_DOUBLE_EQ(layout.fractionAt(x), fraction) << x;
}

// An empty optional stands for a window without a reading, which differs from a reading of zero.
UsageHistoryEntry entry(ProviderKind provider, Date at, std::optional<double> fiveHour, std::optional<double> weekly)
{
    UsageHistoryEntry value;
    value.provider = provider;
    value.capturedAt = at;
    value.primaryUsedPercent = fiveHour;
    value.secondaryUsedPercent = weekly;
    return value;
}

// The inspected fraction of the week for a time `seconds` before now.
double weekFraction(double seconds)
{
    // The divisor is the seconds of seven days: zero seconds ago gives 1, the right edge, and a
    // full week ago gives 0.
    return 1 - seconds / 604'800;
}

TEST(UsageHistorySectionContentTest, LegendNoteAndInspectedValues)
{
    const std::vector<UsageHistoryEntry> entries {
        // Codex weekly: two readings 31 minutes apart, the last 29 minutes ago.
        entry(ProviderKind::codex, before(3'600), 5, 30),
        entry(ProviderKind::codex, before(3'600 - 1'860), 6, 40),
        // Claude five-hour only, two hours ago: carried forward to now as a gap.
        entry(ProviderKind::claude, before(7'200), 10, std::nullopt),
    };
    const std::vector providers { ProviderKind::codex, ProviderKind::claude, ProviderKind::gemini };
    // Gemini is among the chosen providers but has no entries, so it must not appear in the legend
    // below.
    const auto used = UsageHistorySectionContent::make(entries, HistoryRange::week, providers, kHistoryNow, false);
    EXPECT_EQ(used.title, "Allowance used");
    EXPECT_TRUE(used.showsChart);
    EXPECT_TRUE(used.showsGapNote);
    ASSERT_EQ(used.legend.size(), 2u);
    EXPECT_EQ(used.legend[0].text, "Codex");
    // Claude has no weekly figure, so its five-hour one is drawn and the legend says so. Codex
    // shows its weekly figure without a suffix.
    EXPECT_EQ(used.legend[1].text, "Claude \u00b7 5h");

    struct Case {
        double secondsAgo;
        const char* text;
    };
    // Inside a gap, a reading counts only at its own moment. Claude has 10% exactly two hours ago
    // and none a minute later; Codex has none 15 minutes after its 30%, because the next reading
    // came 31 minutes after it. No gap follows the last Codex reading, so its 40% still holds 20
    // minutes on.
    for (const auto& c : std::vector<Case> {
             { 7'200, "Sat 1:41 PM \u00b7 Codex No reading \u00b7 Claude 10%" },
             { 7'200 - 60, "Sat 1:42 PM \u00b7 Codex No reading \u00b7 Claude No reading" },
             { 3'600, "Sat 2:41 PM \u00b7 Codex 30% \u00b7 Claude No reading" },
             { 3'600 - 900, "Sat 2:56 PM \u00b7 Codex No reading \u00b7 Claude No reading" },
             { 1'740 - 1'200, "Sat 3:32 PM \u00b7 Codex 40% \u00b7 Claude No reading" },
         })
        EXPECT_EQ(used.inspectionText(weekFraction(c.secondsAgo), kHistoryUS), c.text) << c.secondsAgo;
    EXPECT_EQ(used.inspectionText(std::nullopt, kHistoryUS), "Move over the graph to inspect readings");

    // Without a gap drawn, a point holds for 30 minutes and no longer.
    UsageHistorySectionContent held;
    // Built by hand with one point and no segments, so only the holding time can end the reading.
    // It still counts after 1'799 seconds and no longer after 1'860.
    held.now = kHistoryNow;
    held.graphData.series.push_back(series(ProviderKind::codex, { { before(4'000), 25 } }, {}));
    EXPECT_EQ(held.inspectionText(weekFraction(4'000 - 1'799), kHistoryUS), "Sat 3:04 PM \u00b7 Codex 25%");
    EXPECT_EQ(held.inspectionText(weekFraction(4'000 - 1'860), kHistoryUS), "Sat 3:05 PM \u00b7 Codex No reading");

    const auto available = UsageHistorySectionContent::make(entries, HistoryRange::week, providers, kHistoryNow, true);
    EXPECT_EQ(available.title, "Allowance available");
    EXPECT_FALSE(available.graphData.latestGapCaption);
    // The same entry as before, seen from the other side: 30% used is 70% available.
    EXPECT_EQ(available.inspectionText(weekFraction(3'600), kHistoryUS),
        "Sat 2:41 PM \u00b7 Codex 70% \u00b7 Claude No reading");
}

TEST(UsageHistorySectionContentTest, TextInPlaceOfAnEmptyChart)
{
    // An empty chart has two reasons with different texts: here a provider is chosen but there are
    // no readings, while further down there is a reading but no chosen provider.
    const auto waiting
        = UsageHistorySectionContent::make({}, HistoryRange::day, { ProviderKind::codex }, kHistoryNow, false);
    EXPECT_FALSE(waiting.showsChart);
    EXPECT_EQ(waiting.emptyText, "Waiting for the first reading");
    const auto none = UsageHistorySectionContent::make(
        { entry(ProviderKind::codex, before(60), 1, 2) }, HistoryRange::day, {}, kHistoryNow, false);
    EXPECT_FALSE(none.showsChart);
    EXPECT_EQ(none.emptyText, "Choose providers in Settings \u2192 Models \u2192 Dropdown history");
}

TEST(UsageHistorySectionContentTest, KeyboardInspectionTakesOverFromThePointer)
{
    HistoryInspection inspection;
    inspection.pointerReported(0.4);
    EXPECT_EQ(inspection.fraction, 0.4);
    EXPECT_STREQ(inspection.keyboardButtonLabel(), "Inspect history with keyboard");
    inspection.sliderMoved(10); // the slider is hidden and changes nothing
    EXPECT_EQ(inspection.fraction, 0.4);

    // Keyboard mode starts at the right end and does not take over the 0.4 of the pointer.
    inspection.toggleKeyboard();
    EXPECT_EQ(inspection.fraction, 1);
    EXPECT_EQ(inspection.sliderStep(), 168);
    EXPECT_STREQ(inspection.keyboardButtonLabel(), "Close history inspection");
    // In keyboard mode the pointer changes nothing, neither by moving nor by leaving the graph,
    // which is reported as an empty value.
    inspection.pointerReported(0.2);
    inspection.pointerReported(std::nullopt);
    EXPECT_EQ(inspection.fraction, 1);
    inspection.sliderMoved(167);
    EXPECT_DOUBLE_EQ(*inspection.fraction, 167.0 / 168);
    // Steps past the last one are held at 168, which is fraction 1.
    inspection.sliderMoved(500);
    EXPECT_EQ(inspection.fraction, 1);

    // Leaving keyboard mode clears the fraction, and the slider step then falls back to the right
    // end.
    inspection.toggleKeyboard();
    EXPECT_FALSE(inspection.fraction);
    EXPECT_EQ(inspection.sliderStep(), 168);
}

} // namespace
} // namespace tallyvane
