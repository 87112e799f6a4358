// What assistive technology finds under the cycle charts and the daily bars: each mark with its
// plotted values read under their names.
#include <QAccessible>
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
// projection, the Now rule, under the pointer the Selected rule, and every reading of the current
// cycle.
TEST(CycleChartElements, TheWeeklyChartReadsEachMarkWithItsNamedValues)
{
    CycleChartView view(ModelCycleChart(firstCycleWithProjection(), usFormat()));
    view.resize(560, 320);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(ChartElements::spoken(*view.plot()),
        (Spoken { { "No readings yet", "Start 0.0, First reading 9.0, Low 0%, High 100%" }, { "Cap", "Cap 100%" },
            { "Projection", "Hours 168.0, Low 62%, High 78%" }, { "Now", "Now 40.0" },
            { "This cycle", "Hours 9.0, Used 4%, Cycle Dec 7\u201314" },
            { "This cycle", "Hours 20.0, Used 18%, Cycle Dec 7\u201314" },
            { "This cycle", "Hours 36.5, Used 42%, Cycle Dec 7\u201314" } }));
    view.hoverAt(view.plot()->plotRect().center().x());
    const auto spoken = ChartElements::spoken(*view.plot());
    ASSERT_EQ(spoken.size(), 8u);
    EXPECT_EQ(spoken[4].first, "Selected");
    EXPECT_EQ(spoken[4].second.rfind("Selected 8", 0), 0u) << spoken[4].second;
}

// Previous cycles are read as the current one is, reading by reading, the oldest cycle first.
TEST(CycleChartElements, EveryReadingOfTheCyclesIsAMark)
{
    CycleChartView view(ModelCycleChart(insights({ { 1, 3 } }, 2), usFormat()));
    const auto spoken = ChartElements::spoken(*view.plot());
    ASSERT_GE(spoken.size(), 5u);
    EXPECT_EQ(Spoken(spoken.end() - 5, spoken.end()),
        (Spoken { { "Previous cycle", "Hours 10.0, Used 10%, Cycle Nov 23\u201330" },
            { "Previous cycle", "Hours 20.0, Used 40%, Cycle Nov 23\u201330" },
            { "Previous cycle", "Hours 10.0, Used 5%, Cycle Nov 30\u20137" },
            { "Previous cycle", "Hours 20.0, Used 40%, Cycle Nov 30\u20137" },
            { "This cycle", "Hours 1.0, Used 3%, Cycle Dec 7\u201314" } }));
    // A week of readings a minute apart: each is there, where its point is drawn.
    std::vector<std::pair<double, double>> week;
    for (int minute = 0; minute < 9'000; ++minute)
        week.emplace_back(minute / 60.0, minute / 100.0);
    CycleChartView busy(ModelCycleChart(insights(week, 0, 168), usFormat()));
    busy.resize(560, 320);
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(busy.plot());
    ASSERT_NE(chart, nullptr);
    ASSERT_GE(chart->childCount(), 9'000);
    QAccessibleInterface* last = chart->child(chart->childCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("This cycle"));
    EXPECT_EQ(last->text(QAccessible::Value), QStringLiteral("Hours 150.0, Used 90%, Cycle Dec 7\u201314"));
    const QRectF plot = busy.plot()->plotRect();
    const QRect at = last->rect();
    const QPoint centre = busy.plot()->mapFromGlobal(at.center());
    EXPECT_NEAR(centre.x(), plot.left() + plot.width() * (8'999 / 60.0) / 168, 1);
    EXPECT_NEAR(centre.y(), plot.bottom() - plot.height() * 89.99 / 100, 1);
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
