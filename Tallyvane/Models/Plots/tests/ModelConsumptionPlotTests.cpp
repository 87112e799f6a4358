/*
 * Checks the consumption chart in its two modes: by date, and with the newest cycles laid over
 * each other by elapsed hours. A shared fixture supplies two weekly cycles with known breaks, and
 * the tests read back the chart's named series, rules and selections. Selecting changes the plot,
 * so content is built again afterwards to see the result. Further cases cover the fallback to
 * dates and rows that give no point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Tallyvane/Models/Plots/ModelConsumptionPlot.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"

using namespace tallyvane;
using namespace tallyvane::plottest;

namespace {

// Codex's weekly window over two cycles: the previous one resetting at hour 0, the newest at 168.
ModelAllowanceSeries twoCycles(double maximumGap = 7200)
{
    // The previous cycle reads 20, 20.1 and 25 percent. In the newest one use equals the hour,
    // which makes a misplaced point easy to spot.
    std::vector<QuotaObservation> rows;
    for (double hours : { -150.0, -149.0, -100.0 })
        rows.push_back(reading("Codex", "7 days", hours, 20 + (hours + 150) / 10, 0));
    for (double hours : { 2.0, 3.0, 30.0, 31.0 })
        rows.push_back(reading("Codex", "7 days", hours, hours, 168));
    return ModelAllowanceSeries::build(rows, maximumGap).front();
}

ModelConsumptionPlot plotOf(ModelAllowanceSeries series, bool aligned)
{
    // The domain spans both weekly cycles exactly, and both selections start empty.
    return { shared(std::move(series)), { at(-168), at(168) }, 7200, aligned, std::nullopt, std::nullopt, usFormat() };
}

// Returns pointers into the content's own series, so the content must stay alive while they are
// used. The result is empty when no series has the name.
std::vector<const ChartSeries*> named(const ChartContent& content, const std::string& name)
{
    std::vector<const ChartSeries*> result;
    for (const auto& series : content.series)
        if (series.name == name)
            result.push_back(&series);
    return result;
}

TEST(ModelConsumptionPlot, ByDateDrawsSteppedSegmentsResetRulesAndTheSelection)
{
    auto plot = plotOf(twoCycles(), false);
    EXPECT_FALSE(plot.isAligned());
    EXPECT_EQ(plot.accessibilityLabel(), "Codex · 7-day window consumption analysis");
    auto content = plot.content();
    EXPECT_EQ(content.xAxis, ChartAxis::time);
    EXPECT_EQ(content.yDomain, (std::pair<double, double> { 0, 100 }));
    EXPECT_EQ(content.yAxisLabel, "% used");
    const auto lines = named(content, "Observed");
    ASSERT_EQ(lines.size(), 1u);
    // A gap of 50 h (beyond 2 h) and the changed reset each break the line rather than dropping it
    // to zero; within a run the line stays level until the next reading.
    int gaps = 0;
    for (const auto& point : lines.front()->points) {
        if (std::isnan(point.y))
            ++gaps;
        else
            EXPECT_GT(point.y, 0);
    }
    // The breaks fall between hours -149 and -100, -100 and 2, and 3 and 30. The last pair shares
    // a reset, so there it is the time gap alone that breaks the line.
    EXPECT_EQ(gaps, 3);
    // Entry 1 is the step's corner: it has the second reading's time but still the first reading's
    // 20 percent.
    EXPECT_EQ(lines.front()->points[1].x, unixSeconds(at(-149)));
    EXPECT_EQ(lines.front()->points[1].y, 20);
    // Both resets lie in the domain, both ends included; the selection rule only once chosen.
    EXPECT_EQ(named(content, "Reported reset").size(), 2u);
    EXPECT_TRUE(named(content, "Selected time").empty());
    plot.pointAt(unixSeconds(at(10.5)));
    ASSERT_EQ(plot.selection, at(10.5));
    EXPECT_EQ(named(plot.content(), "Selected time").front()->points.front().x, unixSeconds(at(10.5)));

    // Moving the start one second past hour 0 drops that reset, while the one exactly on the end
    // stays.
    plot.domain = { at(0) + Seconds(1), at(168) };
    EXPECT_EQ(plot.resetRules(), std::vector<Date> { at(168) });
    // Now the end falls one second short of hour 168, so only the reset at hour 0 remains.
    plot.domain = { at(-10), at(168) - Seconds(1) };
    EXPECT_EQ(plot.resetRules(), std::vector<Date> { at(0) });
}

TEST(ModelConsumptionPlot, AlignedLaysTheTwoNewestCyclesOverEachOther)
{
    auto plot = plotOf(twoCycles(), true);
    ASSERT_TRUE(plot.isAligned());
    // The newest cycle's four points come first, then the previous cycle's three. The newest cycle
    // began at hour 168 - 168 = 0, so its elapsed hours equal the fixture's hours.
    const auto points = plot.cyclePoints();
    ASSERT_EQ(points.size(), 7u);
    EXPECT_FALSE(points.front().previous);
    EXPECT_DOUBLE_EQ(points.front().elapsedHours, 2);
    EXPECT_TRUE(points.back().previous);
    EXPECT_DOUBLE_EQ(points.back().elapsedHours, 68); // hour -100 of a cycle that began at -168
    // Runs are numbered within the cycle here: hours 2 and 3 form run 0, and the jump to hour 30
    // starts run 1.
    EXPECT_EQ(points[2].seriesKey(), "current:Codex:7 days:1");
    const auto content = plot.content();
    EXPECT_EQ(content.xAxis, ChartAxis::value);
    EXPECT_EQ(content.xDomain, (std::pair<double, double> { 0, 168 }));
    ASSERT_EQ(named(content, "Previous observed cycle").size(), 1u);
    EXPECT_EQ(named(content, "Previous observed cycle").front()->dashPattern, (std::vector<double> { 5, 4 }));
    EXPECT_TRUE(named(content, "Latest observed cycle").front()->dashPattern.empty());
    EXPECT_TRUE(named(content, "Reported reset").empty());

    // The inspector steps through the newest cycle; its choice becomes the elapsed hour.
    EXPECT_EQ(plot.inspectorTimes(), (std::vector<Date> { at(2), at(3), at(30), at(31) }));
    EXPECT_EQ(plot.inspectorTitle(), "Current cycle inspection time");
    // The chosen date is stored as hours since the newest cycle began, and the inspector's
    // selection is converted back to a date; clearing it must remove the rule as well.
    plot.inspect(at(30));
    ASSERT_TRUE(plot.elapsedSelection);
    EXPECT_DOUBLE_EQ(*plot.elapsedSelection, 30);
    EXPECT_EQ(plot.inspectorSelection(), at(30));
    EXPECT_EQ(named(plot.content(), "Selected elapsed hour").front()->points.front().x, 30);
    plot.inspect(std::nullopt);
    EXPECT_FALSE(plot.elapsedSelection);
    EXPECT_TRUE(named(plot.content(), "Selected elapsed hour").empty());
}

TEST(ModelConsumptionPlot, FallsBackToByDateWithoutALengthOrACycle)
{
    struct Case {
        const char* name;
        std::vector<QuotaObservation> rows;
    };
    // Aligning needs both a window length and a reported reset. The Spark row has a reset but no
    // length, the 7-day row a length but no reset, so both draw by date although alignment was
    // requested.
    const Case cases[] { { "unlengthed window", { reading("Codex", "Model:Spark", 1, 5, 10) } },
        { "no reported reset", { reading("Codex", "7 days", 1, 5) } } };
    for (const auto& c : cases) {
        const auto plot = plotOf(ModelAllowanceSeries::build(c.rows, 600).front(), true);
        EXPECT_FALSE(plot.isAligned()) << c.name;
        EXPECT_EQ(plot.content().xAxis, ChartAxis::time) << c.name;
    }
    // One cycle only: the latest in solid, nothing marked previous.
    const auto single
        = plotOf(ModelAllowanceSeries::build({ reading("Codex", "5 hours", 1, 5, 4) }, 600).front(), true);
    ASSERT_TRUE(single.isAligned());
    // The domain is the window's length of 5 hours, not the time left until the reset at hour 4.
    EXPECT_EQ(single.content().xDomain, (std::pair<double, double> { 0, 5 }));
    EXPECT_TRUE(named(single.content(), "Previous observed cycle").empty());
}

TEST(ModelConsumptionPlot, RowsWithoutAUsablePointLeaveOnlyTheEmptyState)
{
    // An unconfirmed row stays in the series but yields no point, so neither mode has a line, and
    // the reported reset draws no rule either.
    auto row = reading("Codex", "7 days", 1, 5, 10);
    row.confirmed = false;
    for (const bool aligned : { false, true }) {
        const auto plot = plotOf(ModelAllowanceSeries::build({ row }, 600).front(), aligned);
        EXPECT_TRUE(plot.isEmpty());
        EXPECT_TRUE(plot.content().series.empty());
    }
}

TEST(ModelConsumptionPlot, MarkTextsUseOneDecimal)
{
    const auto plot = plotOf(twoCycles(), false);
    // Fifteen and a half hours plus 9 seconds gives 3:30:09 PM, which shows that seconds are kept,
    // while 42.26 rounds to 42.3.
    const auto row = reading("Codex", "7 days", 15.5 + 9.0 / 3600, 42.26);
    EXPECT_EQ(plot.markValue(row), "42.3 percent used · Dec 7, 2026, 3:30:09 PM");
    EXPECT_EQ(ModelConsumptionPlot::cycleMarkValue({ { row, "r" }, 30, false }),
        "42.3 percent used at 30.0 hours since reset");
}

} // namespace
