// The past-cycles timeline: early restarts, the current cycle's drawn end, the selection.
#include <gtest/gtest.h>

#include <algorithm>

#include "Tallyvane/Models/Page/ModelPastCyclesChart.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;

TEST(ModelPastCyclesChart, EarlyRestartNeedsMoreThanAnHour)
{
    // An end exactly 3600 s before the reset still counts as a full cycle; one second more makes
    // it an early restart.
    for (const auto& [early, restarted] : std::vector<std::pair<double, bool>> { { 3600, false }, { 3601, true } }) {
        auto value = insights({ { 1, 5 } }, 0);
        auto past = cycle(kCycleStart - kWeek, { { 10, 60 } });
        // Only the end moves. The reset stays a full week after the start, and the distance
        // between the two is what marks a restart.
        past.end = dateFromUnixSeconds(unixSeconds(past.reset) - early);
        value.past = { past };
        ModelPastCyclesChart chart(value, usFormat());
        EXPECT_EQ(ModelPastCyclesChart::restartedEarly(past), restarted);
        const auto content = chart.content(Calendar::utc());
        const auto restart = std::ranges::find(content.series, "Restart", &ChartSeries::name);
        EXPECT_EQ(restart != content.series.end(), restarted);
        if (restarted) {
            EXPECT_EQ(restart->points.front().x, unixSeconds(past.end));
        }
        chart.selected = past;
        const auto text = chart.selectionText();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->find(" · restarted ") != std::string::npos, restarted) << *text;
        // The cycle starts on Nov 30, and its end, an hour or slightly more before Dec 7 00:00
        // UTC, falls on Dec 6 in both cases, hence "30–6".
        EXPECT_TRUE(text->starts_with("Nov 30–6 · peak 60%")) << *text;
    }
}

TEST(ModelPastCyclesChart, CurrentCycleStopsAtNowAndIsSelectedUpToItsStoredEnd)
{
    auto value = insights({ { 1, 5 }, { 30, 55 } }, 2, 50);
    ModelPastCyclesChart chart(value, usFormat());
    const auto& current = *value.current;
    // The stored end is hour 168, but now is hour 50, so drawing stops there.
    EXPECT_EQ(chart.drawnEnd(current), value.now);
    // Right of the drawn end but before the stored end: still the current cycle.
    EXPECT_EQ(chart.cycleAt(hoursAfter(kCycleStart, 100))->reset, current.reset);
    // Where one cycle's end meets the next one's start, the earlier cycle wins.
    EXPECT_EQ(chart.cycleAt(dateFromUnixSeconds(kCycleStart))->reset, value.past.back().reset);
    // A gap between cycles selects nothing.
    value.past.back().end = dateFromUnixSeconds(kCycleStart - kHour * 10);
    // The last past cycle now ends 10 hours before the current start, so a point 5 hours before it
    // lies in neither.
    EXPECT_FALSE(ModelPastCyclesChart(value).cycleAt(dateFromUnixSeconds(kCycleStart - kHour * 5)));

    // Opacity: current 0.45 even while selected, a selected past cycle 1.0, the others 0.8.
    chart.selected = value.past.front();
    const auto content = chart.content(Calendar::utc());
    std::vector<double> alphas;
    for (const auto& series : content.series)
        if (series.name == "Peak")
            alphas.push_back(series.fixedColor.alphaF() * series.fillOpacity.value_or(1) / chart.color.alphaF());
    ASSERT_EQ(alphas.size(), 3u);
    // Series run from the oldest cycle to the current one, so the selected past.front() comes
    // first.
    for (const auto& [alpha, expected] :
        std::vector<std::pair<double, double>> { { alphas[0], 1.0 }, { alphas[1], 0.8 }, { alphas[2], 0.45 } })
        EXPECT_NEAR(alpha, expected, 0.01);
    // The axis is not fitted to the data: the highest peak here is 55.
    EXPECT_EQ(content.yDomain, (std::pair<double, double> { 0, 110 }));
    EXPECT_EQ(content.notes.back().text, "55%");
    chart.selected = current;
    // Being drawn only up to now does not make the current cycle a restart: its stored end still
    // equals its reset.
    EXPECT_EQ(chart.selectionText()->find("restarted"), std::string::npos);
}

TEST(ModelPastCyclesChart, WeeklyTicksFallOnLocalMidnightsSevenDaysApart)
{
    // The range opens 5 s after midnight on Nov 16, so the first midnight inside it is Nov 17. Nov
    // 24 and Dec 1 follow; Dec 8 lies past the end.
    const auto ticks = weeklyDateTicks(kCycleStart - 3 * kWeek + 5, kCycleStart + 5, Calendar::utc(), usFormat());
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks.front().first, kCycleStart - 3 * kWeek + 86'400);
    EXPECT_EQ(ticks.front().second, "Nov 17");
    EXPECT_EQ(ticks[1].first - ticks[0].first, kWeek);
    EXPECT_TRUE(weeklyDateTicks(10, 10, Calendar::utc(), usFormat()).empty());
}

} // namespace
} // namespace tallyvane
