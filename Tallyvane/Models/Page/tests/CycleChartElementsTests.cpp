// What assistive technology finds under the cycle charts and the daily bars: each mark with its
// plotted values read under their names.
#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Models/Page/CycleChartViews.h"
#include "Tallyvane/Models/Page/ModelDailyBars.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;
using Spoken = std::vector<std::pair<std::string, std::string>>;

// A first cycle whose first reading came at hour 9, with a projection to the reset.
ModelInsights firstCycleWithProjection()
{
    auto value = insights({ { 9, 4 }, { 20, 18 }, { 36.5, 42 } }, 0, 40);
    value.projection = AllowanceProjection {
        .used = 42, .reset = {}, .elapsed = 0, .duration = 0, .averageAtReset = 62, .recentAtReset = 78
    };
    return value;
}

// The weekly cycle chart as the page shows it: the band before the first reading, the cap, the
// projection, the current cycle by its latest reading, the Now rule and, under the pointer, the
// Selected rule.
TEST(CycleChartElements, TheWeeklyChartReadsEachMarkWithItsNamedValues)
{
    CycleChartView view(ModelCycleChart(firstCycleWithProjection(), usFormat()));
    view.resize(560, 320);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(ChartElements::spoken(*view.plot()),
        (Spoken { { "No readings yet", "Start 0.0, First reading 9.0, Low 0%, High 100%" }, { "Cap", "Cap 100%" },
            { "Projection", "Hours 168.0, Low 62%, High 78%" },
            { "This cycle", "Hours 36.5, Used 42%, Cycle Dec 7\u201314" }, { "Now", "Now 40.0" } }));
    view.hoverAt(view.plot()->plotRect().center().x());
    const auto spoken = ChartElements::spoken(*view.plot());
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.back().first, "Selected");
    EXPECT_EQ(spoken.back().second.rfind("Selected 8", 0), 0u) << spoken.back().second;
}

// Previous cycles are read as the current one is, by their latest reading of the week.
TEST(CycleChartElements, PreviousCyclesAreReadByTheirLatestReading)
{
    CycleChartView view(ModelCycleChart(insights({ { 1, 3 } }, 2), usFormat()));
    const auto spoken = ChartElements::spoken(*view.plot());
    EXPECT_EQ(std::ranges::count(spoken, "Previous cycle", &Spoken::value_type::first), 2);
    EXPECT_TRUE(
        std::ranges::find(spoken, Spoken::value_type { "Previous cycle", "Hours 20.0, Used 40%, Cycle Nov 23\u201330" })
        != spoken.end());
    EXPECT_TRUE(
        std::ranges::find(spoken, Spoken::value_type { "Previous cycle", "Hours 20.0, Used 40%, Cycle Nov 30\u20137" })
        != spoken.end());
}

// The timeline reads each cycle's bar from its start to its drawn end with its peak, and the
// marker of a cycle that restarted early.
TEST(CycleChartElements, TheTimelineReadsBarsAndEarlyRestarts)
{
    auto value = insights({ { 2, 10 }, { 30, 35 } }, 0, 40);
    auto early = cycle(kCycleStart - kWeek, { { 10, 20 }, { 100, 64 } });
    early.end = hoursAfter(kCycleStart - kWeek, 120);
    value.past.push_back(early);
    PastCyclesChartView view(ModelPastCyclesChart(value, usFormat()), Calendar::utc());
    EXPECT_EQ(ChartElements::spoken(*view.plot()),
        (Spoken { { "Cycle", "Start Nov 30, 2026, 12:00 AM, End Dec 5, 2026, 12:00 AM, Zero 0%, Peak 64%" },
            { "Restart", "Restart Dec 5, 2026, 12:00 AM, Zero 0%" },
            { "Cycle", "Start Dec 7, 2026, 12:00 AM, End Dec 8, 2026, 4:00 PM, Zero 0%, Peak 35%" } }));
}

// Each day's bar of each tool: the day, its tokens and the tool.
TEST(CycleChartElements, DailyBarsReadTheirDayTokensAndTool)
{
    const Date today = hoursAfter(kCycleStart, 12);
    ModelDailyBars bars { { { "Codex", QColor(45, 127, 65), { { Calendar::utc().startOfDay(today), 12'600 } } } }, 2 };
    ChartView chart;
    chart.resize(400, 180);
    chart.setContent(bars.content(today, Calendar::utc(), usFormat()));
    EXPECT_EQ(ChartElements::spoken(chart),
        (Spoken { { "Codex", "Day Dec 6, 2026, Tokens 0, Tool Codex" },
            { "Codex", "Day Dec 7, 2026, Tokens 13K, Tool Codex" } }));
}

} // namespace
} // namespace tallyvane
