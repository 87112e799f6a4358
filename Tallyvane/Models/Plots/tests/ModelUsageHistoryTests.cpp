/*
 * Follows a provider's quota readings from rows to chart: the split of limit labels into main and
 * additional ones, the lines and symbols drawn for each limit, the reset rules, the legend and the
 * inspection texts. Most tests build a ModelUsageHistory through historyOf and look at the plot it
 * hands out; the legend test builds the plot directly so that it can change the inspected moment
 * and the gap. No widget is made, so the checks are on plain values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Tallyvane/Models/Plots/ModelUsageHistory.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"

using namespace tallyvane;
using namespace tallyvane::plottest;

namespace {

using Texts = std::vector<std::string>;

ModelUsageHistory historyOf(std::vector<QuotaObservation> rows, Texts current, bool compact = false)
{
    // The tests count on these numbers: a period from 0 h to 48 h decides which reset rules are
    // kept, and the 3-hour gap decides where a line breaks.
    return { ModelKind::claude(), std::move(rows), { at(0), at(48) }, 3 * kHour, compact, std::move(current),
        usFormat() };
}

TEST(ModelUsageHistory, SplitsTheCurrentLimitsFromEarlierLabels)
{
    const std::vector<QuotaObservation> rows { reading("Claude", "7 days", 1, 10), reading("Claude", "5 hours", 1, 20),
        reading("Claude", "1 week", 1, 30), reading("Claude", "Weekly", 1, 40) };
    struct Case {
        Texts current;
        Texts primary;
        Texts additional;
    };
    // With no current limits, or with one that has no rows here, three labels stay in the main
    // plot and "Weekly" is set apart. Once a current limit matches a row, it alone is primary and
    // the other labels move to the additional list, sorted by name.
    for (const auto& c : { Case { {}, { "1 week", "5 hours", "7 days" }, { "Weekly" } },
             Case { { "Model:Opus" }, { "1 week", "5 hours", "7 days" }, { "Weekly" } },
             Case { { "7 days" }, { "7 days" }, { "1 week", "5 hours", "Weekly" } } }) {
        const auto history = historyOf(rows, c.current);
        EXPECT_EQ(history.primaryWindows(), c.primary);
        EXPECT_EQ(history.additionalWindows(), c.additional);
        EXPECT_EQ(history.mainPlot().windows(), c.primary);
    }
    EXPECT_EQ(historyOf(rows, {}).additionalTitle(), "Additional and earlier limit labels (1)");
    EXPECT_EQ(historyOf(rows, {}).additionalPlot("Weekly").rows.size(), 1u);
    EXPECT_EQ(historyOf({}, {}).emptyText(), "No retained readings for Claude in this period.");

    // Compact turns the title on and lowers the main plot from 230 to 150; an additional plot is
    // 150 high even in the full layout.
    const auto compact = historyOf(rows, {}, true);
    EXPECT_EQ(compact.title(), "Claude");
    EXPECT_EQ(compact.mainPlot().height, 150);
    EXPECT_EQ(historyOf(rows, {}).title(), "");
    EXPECT_EQ(historyOf(rows, {}).mainPlot().height, 230);
    EXPECT_EQ(historyOf(rows, {}).additionalPlot("Weekly").height, 150);
}

TEST(ModelUsageHistory, EachLimitHasItsDashAndSymbolAndEachRunItsLine)
{
    // Two readings exactly maximumGap apart stay joined; one second more splits the line.
    auto joined = historyOf({ reading("Claude", "5 hours", 1, 10), reading("Claude", "5 hours", 4, 20),
                                reading("Claude", "7 days", 1, 30), reading("Claude", "7 days", 4 + 1.0 / 3600, 40) },
        {})
                      .mainPlot();
    const auto content = joined.content();
    // Each limit takes two places in turn, its line and then its symbols: 0 and 1 for "5 hours", 2
    // and 3 for "7 days".
    ASSERT_GE(content.series.size(), 4u);
    const auto& fiveHours = content.series[0];
    EXPECT_EQ(fiveHours.name, "5 hours");
    EXPECT_TRUE(fiveHours.dashPattern.empty());
    EXPECT_EQ(content.series[1].symbol, ChartSymbol::circle);
    EXPECT_EQ(fiveHours.points.size(), 3u); // start, level step, new value
    const auto& sevenDays = content.series[2];
    EXPECT_EQ(sevenDays.dashPattern, (std::vector<double> { 5, 3 }));
    EXPECT_EQ(content.series[3].symbol, ChartSymbol::diamond);
    // The break is a NaN point inside the same series: 1 h to 4 h and 1 s is 10,801 s, one more
    // than the gap of 10,800 s.
    EXPECT_TRUE(std::isnan(sevenDays.points[1].y));
    EXPECT_EQ(ModelWindowHistoryPlot::dashFor(2), (std::vector<double> { 2, 3 }));
    EXPECT_EQ(ModelWindowHistoryPlot::symbolFor(2), ChartSymbol::triangle);
}

TEST(ModelUsageHistory, ResetRulesMergeWithinTwoSecondsAndStayInTheDomain)
{
    auto resetAt = [](double hours, const char* window, double seconds) {
        auto row = reading("Claude", window, 1, 10, hours);
        // The reset is set again from the hour plus whole or part seconds, so offsets such as 1.5
        // s are stated as they are.
        row.reset = at(hours) + Seconds(seconds);
        return row;
    };
    struct Case {
        double secondOffset;
        std::size_t rules;
    };
    // Two limits resetting 1.5 s apart share one rule; 3 s apart they get one each.
    for (const auto& c : { Case { 1.5, 1 }, Case { 3, 2 } }) {
        const auto plot
            = historyOf({ resetAt(10, "5 hours", 0), resetAt(10, "7 days", c.secondOffset) }, {}).mainPlot();
        EXPECT_EQ(plot.resetDates().size(), c.rules) << c.secondOffset;
    }
    // The end of the period belongs to it: a reset at exactly 48 h keeps its rule, and one second
    // later it has none.
    EXPECT_EQ(historyOf({ resetAt(48, "5 hours", 0) }, {}).mainPlot().resetDates().size(), 1u);
    EXPECT_TRUE(historyOf({ resetAt(48, "5 hours", 1) }, {}).mainPlot().resetDates().empty());
}

TEST(ModelUsageHistory, LegendAndInspectionNameEachLimit)
{
    ModelWindowHistoryPlot plot { ModelKind::claude(),
        { reading("Claude", "7 days", 1, 10), reading("Claude", "Weekly", 1, 20),
            reading("Claude", "5 hours", 10, 42.4), reading("Claude", "Model:Opus", 1, 5) },
        { at(0), at(48) }, 3 * kHour, 230, std::nullopt, usFormat() };
    const auto legend = plot.legend();
    ASSERT_EQ(legend.size(), 4u);
    EXPECT_EQ(legend[0].label, "5-hour window");
    EXPECT_EQ(legend[0].glyph, "● —");
    EXPECT_EQ(legend[1].label, "7 days"); // "Weekly" has the same label, so both show their names
    EXPECT_EQ(legend[1].glyph, "◆ - -");
    EXPECT_EQ(legend[2].label, "Opus model");
    EXPECT_EQ(legend[3].label, "Weekly");
    EXPECT_EQ(legend[3].glyph, "▲ · ·");

    EXPECT_FALSE(plot.inspectionLine("5 hours"));
    plot.inspection = at(12);
    // The nearest 5-hour reading is at 10 h, 2 h from the inspected 12 h and inside the 3-hour
    // gap; 42.4 is written as 42.
    EXPECT_EQ(plot.inspectionLine("5 hours"), "5-hour window · 42% used · Dec 7, 2026, 10:00 AM");
    EXPECT_EQ(plot.inspectionLine("Model:Opus"), std::nullopt); // 11 h away
    // A reading exactly the gap away is already too far to be inspected, whereas two readings
    // exactly the gap apart are still joined by a line.
    plot.maximumGap = 2 * kHour;
    EXPECT_FALSE(plot.inspectionLine("5 hours"));
    // Three limits were read at 1 h, yet the moment is listed once, so one step of the inspector
    // never stays in place.
    EXPECT_EQ(plot.inspectionTimes(), (std::vector<Date> { at(1), at(10) }));
}

TEST(ModelUsageHistory, UnconfirmedRowsLeaveTheChartEmptyNotThePeriod)
{
    auto row = reading("Claude", "7 days", 1, 10);
    row.confirmed = false;
    const auto history = historyOf({ row }, {});
    // The unconfirmed row still counts as a retained reading, but it gives no point and so no
    // series.
    EXPECT_FALSE(history.rows.empty());
    EXPECT_TRUE(history.mainPlot().points().empty());
    EXPECT_TRUE(history.mainPlot().content().series.empty());
}

} // namespace
