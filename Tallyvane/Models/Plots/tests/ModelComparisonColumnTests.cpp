#include <gtest/gtest.h>

#include <cmath>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumn.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"

using namespace tallyvane;
using namespace tallyvane::plottest;

namespace {

TEST(ModelComparisonColumn, LastReportedComesFromTheFirstCurrentRowOfTheWindow)
{
    const auto series = ModelAllowanceSeries::build(
        { reading("Gemini", "Daily", 1, 5), reading("Gemini", "Pro", 2, 8), reading("Gemini", "Pro", 2.5, 9) }, 3600);
    ASSERT_EQ(series.size(), 2u);
    const auto& daily = series[0].window == "Daily" ? series[0] : series[1];
    const auto& pro = series[0].window == "Daily" ? series[1] : series[0];
    ModelComparisonColumn column { ModelKind::gemini(), sharedAll(series),
        { reading("Gemini", "Daily", 3, 42.6), reading("Gemini", "Daily", 3, 12) }, { at(0), at(24) }, "Fresh", {} };
    EXPECT_EQ(column.lastReported(daily), "43% last reported");
    EXPECT_FALSE(column.lastReported(pro));
    column.current = { reading("Gemini", "Pro", 3, 0.4) };
    EXPECT_EQ(column.lastReported(pro), "0% last reported");
    EXPECT_EQ(column.chartLabel(pro), "Gemini · Pro");
}

TEST(ModelComparisonColumn, ChartDrawsEachSegmentApartOverTheDomain)
{
    auto dropped = reading("Codex", "7 days", 2, 5); // use fell: a new segment
    const auto series = ModelAllowanceSeries::build(
        { reading("Codex", "7 days", 1, 30), dropped, reading("Codex", "7 days", 20, 9) }, 3600);
    const ModelComparisonColumn column { ModelKind::codex(), sharedAll(series), {}, { at(0), at(24) }, "", {} };
    const auto content = column.chart(series.front());
    EXPECT_EQ(content.xDomain, (std::pair<double, double> { unixSeconds(at(0)), unixSeconds(at(24)) }));
    EXPECT_EQ(content.yDomain, (std::pair<double, double> { 0, 100 }));
    ASSERT_EQ(content.series.size(), 1u);
    int gaps = 0;
    for (const auto& point : content.series.front().points)
        gaps += std::isnan(point.y) ? 1 : 0;
    EXPECT_EQ(gaps, 2);

    // Rows but no usable point: the chart keeps its axes and draws no line.
    auto unconfirmed = reading("Codex", "7 days", 1, 30);
    unconfirmed.confirmed = false;
    const auto empty = ModelAllowanceSeries::build({ unconfirmed }, 3600);
    EXPECT_TRUE(column.chart(empty.front()).series.empty());
    EXPECT_TRUE(column.chart(empty.front()).xDomain);
}

// Each reading of the history is an element of the chart in time order, named by the segment of the
// line it lies on and valued with its percentage, then the time it was observed. The stepped line's
// own corners are not elements.
TEST(ModelComparisonColumn, EachReadingIsAnElementOfTheChart)
{
    const auto series = ModelAllowanceSeries::build(
        { reading("Codex", "7 days", 1, 30), reading("Codex", "7 days", 2, 42.56), reading("Codex", "7 days", 20, 9) },
        3600);
    ModelComparisonColumn column { ModelKind::codex(), sharedAll(series), {}, { at(0), at(24) }, "", {} };
    column.format = usFormat();
    ChartView chart;
    chart.resize(300, 125);
    chart.setContent(column.chart(series.front()));
    using Spoken = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ChartElements::spoken(chart),
        (Spoken { { "Observed segment 1", "30.0 percent · Dec 7, 2026, 1:00:00 AM" },
            { "Observed segment 1", "42.6 percent · Dec 7, 2026, 2:00:00 AM" },
            { "Observed segment 2", "9.0 percent · Dec 7, 2026, 8:00:00 PM" } }));
}

} // namespace
