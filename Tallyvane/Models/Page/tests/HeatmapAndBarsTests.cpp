// The heat map's colour scale and tooltips, and the daily bars' days and values.
#include <gtest/gtest.h>

#include <QHelpEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Models/Page/ModelDailyBars.h"
#include "Tallyvane/Models/Page/ModelUsageHeatmap.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;

// Feeds hand-made grids and token series to the heat map and the daily bars, and checks first the
// values they compute, then the pixels drawn from them. For the bars, a fixed UTC instant goes
// through `content`, whose result is inspected directly or rendered in the looks of `kLooks`, so
// the machine's own date and time zone play no part. The heat map takes `tokens` as its formatter,
// which rounds to a whole number so that tooltips can be compared as plain text.
std::string tokens(double value)
{
    return std::to_string(std::lround(value)) + " tokens";
}

TEST(ModelUsageHeatmap, ColourScaleAndTooltips)
{
    // Indexed by weekday, Monday first, then by hour; the braces set the cells not assigned below
    // to zero.
    WeekdayHourGrid grid {};
    grid[0][9] = 20;
    grid[2][3] = 5;
    grid[6][23] = -4;
    const double scale = ModelUsageHeatmap::scale(grid);
    EXPECT_EQ(scale, 20);
    EXPECT_DOUBLE_EQ(*ModelUsageHeatmap::opacity(20, scale), 1.0);
    // A quarter of the scale gives 0.575, well above 0.25: opacity is not proportional to the
    // value, so quiet hours stay visible.
    EXPECT_DOUBLE_EQ(*ModelUsageHeatmap::opacity(5, scale), 0.575);
    // Negative, zero and NaN cells yield an empty optional, not an opacity of 0.
    EXPECT_FALSE(ModelUsageHeatmap::opacity(-4, scale));
    EXPECT_FALSE(ModelUsageHeatmap::opacity(0, scale));
    EXPECT_FALSE(ModelUsageHeatmap::opacity(std::nan(""), scale));

    WeekdayHourGrid zeros {};
    // An empty week still gets a scale above zero, the smallest positive double.
    EXPECT_EQ(ModelUsageHeatmap::scale(zeros), std::numeric_limits<double>::denorm_min());

    EXPECT_EQ(ModelUsageHeatmap::tooltip("Mon", 9, 20, tokens), "Mon 09:00–10:00 · 20 tokens");
    // The hour after 23 wraps to 00:00, and a value below zero reads as no activity without its
    // number.
    EXPECT_EQ(ModelUsageHeatmap::tooltip("Sun", 23, -4, tokens), "Sun 23:00–00:00 · No activity");

    // The widget finds the cell under the pointer and answers with its tooltip.
    ModelUsageHeatmap heatmap(grid, Qt::blue, tokens);
    // 31 pixels left of the cells, then 24 cells of 20 with 23 gaps of 3, make 580, so columns
    // repeat every 23 pixels.
    heatmap.resize(28 + 3 + 24 * 20 + 23 * 3, heatmap.sizeHint().height());
    const QPoint monday9(28 + 3 + 9 * 23 + 5, 5);
    EXPECT_EQ(heatmap.cellAt(monday9), (std::pair { 0, 9 }));
    // Rows repeat every 21 pixels, so y = 131 lies 5 pixels into the seventh row, Sunday.
    EXPECT_EQ(heatmap.cellAt(QPoint(28 + 3 + 23 * 23 + 5, 6 * 21 + 5)), (std::pair { 6, 23 }));
    EXPECT_FALSE(heatmap.cellAt(QPoint(2, 5)));
}

TEST(ModelDailyBars, DaysEndWithTodayInCalendarDays)
{
    // Today counts as one of the days: 30 days up to 15 March are 15 in March and 15 in February,
    // which begin on the 14th in 2026 and on the 15th in the leap year 2028.
    struct Case {
        int year, days;
        std::size_t count;
        int firstMonth, firstDay;
    };
    const auto calendar = Calendar::utc();
    for (const auto& c : std::vector<Case> {
             { 2026, 30, 30, 2, 14 }, { 2028, 30, 30, 2, 15 }, { 2026, 1, 1, 3, 15 }, { 2026, 0, 0, 0, 0 } }) {
        const ModelDailyBars bars { {}, c.days };
        const auto list = bars.dayList(calendar.instant(c.year, 3, 15, 17, 30), calendar);
        ASSERT_EQ(list.size(), c.count) << c.year << " " << c.days;
        // Zero days give an empty list, on which `front` and `back` would be undefined.
        if (list.empty())
            continue;
        // Days are midnights, although the instant passed in is 17:30.
        EXPECT_EQ(list.front(), calendar.instant(c.year, c.firstMonth, c.firstDay)) << c.year;
        EXPECT_EQ(list.back(), calendar.instant(c.year, 3, 15));
    }
}

TEST(ModelDailyBars, SeriesStandSideBySideAndMissingDaysAreZero)
{
    const auto calendar = Calendar::utc();
    const Date now = calendar.instant(2026, 3, 15, 12);
    const Date today = calendar.startOfDay(now);
    // Three days give indices 0 to 2 for 13 to 15 March. Codex has an entry for today alone;
    // Claude Code has an explicit zero for yesterday.
    ModelDailyBars bars { { { "Codex", Qt::blue, { { today, 1200 } } },
                              { "Claude Code", Qt::red, { { calendar.addingDays(today, -1), 0 } } } },
        3 };
    EXPECT_TRUE(bars.showsLegend());
    const auto content = bars.content(now, calendar, usFormat());
    ASSERT_EQ(content.series.size(), 2u);
    const auto& codex = content.series[0].points;
    const auto& claude = content.series[1].points;
    ASSERT_EQ(codex.size(), 3u);
    EXPECT_EQ(codex[2].y, 1200);
    EXPECT_EQ(codex[0].y, 0);
    EXPECT_EQ(claude[1].y, 0);
    // Within a day the second series starts where the first ends.
    EXPECT_EQ(claude[2].x, codex[2].x1);
    // Both bars stay between today's midnight and the next, so they cannot run into a neighbouring
    // day.
    EXPECT_GE(codex[2].x, unixSeconds(today));
    EXPECT_LE(claude[2].x1, unixSeconds(calendar.startOfNextDay(today)));
    // A single series needs no legend. The `content` built above is a separate value and keeps
    // both series.
    bars.series.pop_back();
    EXPECT_FALSE(bars.showsLegend());

    // Ticks drop the fraction instead of rounding it up, and NaN is labelled like zero.
    EXPECT_EQ(dailyTokenTick(1999.9), dailyTokenTick(1999));
    EXPECT_EQ(dailyTokenTick(std::nan("")), dailyTokenTick(0));
}

// A day without tokens is a bar of height 0: nothing of its colour is drawn, not a line on the base.
TEST(ModelDailyBarsPixels, EmptyDaysDrawNoBar)
{
    const auto calendar = Calendar::utc();
    const Date now = calendar.instant(2026, 3, 15, 12);
    const Date today = calendar.startOfDay(now);
    const QColor blue(0, 0, 255);
    const ModelDailyBars bars { { { "Codex", blue, { { today, 1200 } } } }, 3 };
    const auto content = bars.content(now, calendar, usFormat());
    for (const ChartPixels::Look& look : ChartPixels::kLooks) {
        QRectF plot;
        std::pair<double, double> range;
        // The callback reads the x range from the view itself; together with `plot` it is needed
        // to turn a bar's time into a column of the image.
        const QImage image = ChartPixels::renderChart(
            content, QSize(300, 140), look, [&](ChartView& chart) { range = chart.xRange(); }, &plot);
        ChartPixels::keep(image, "daily-bars " + look.name());
        const QColor paper = ChartPixels::background(look.appearance);
        // The most of the bar's colour near the base under the middle of day `index`'s bar.
        const auto barInk = [&](int index) {
            const auto& point = content.series.front().points[std::size_t(index)];
            const double middle = (point.x + point.x1) / 2;
            const double x = plot.left() + (middle - range.first) / (range.second - range.first) * plot.width();
            // A block 4 points wide, from 3 points above the base to 2 below it, scaled from
            // logical points to device pixels.
            const QRect base(int((x - 2) * look.ratio), int((plot.bottom() - 3) * look.ratio), int(4 * look.ratio),
                int(5 * look.ratio));
            double most = 0;
            for (int y = base.top(); y <= base.bottom(); ++y)
                for (int column = base.left(); column <= base.right(); ++column)
                    most = std::max(most, ChartPixels::opacityOver(image.pixelColor(column, y), paper, blue));
            return most;
        };
        // The low limit tolerates faint ink that is not a bar, while today's bar must be nearly
        // solid.
        EXPECT_LT(barInk(0), 0.3) << look.name();
        EXPECT_LT(barInk(1), 0.3) << look.name();
        EXPECT_GT(barInk(2), 0.9) << look.name();
    }
}

// The marks of the token axis reach the tallest day: the top grid line is drawn at or above the top
// of its bar, which no round mark below it (8,000 for 9,020 tokens) may be.
TEST(ModelDailyBarsPixels, GridReachesTheTallestDay)
{
    const auto calendar = Calendar::utc();
    const Date now = calendar.instant(2026, 3, 15, 12);
    const Date today = calendar.startOfDay(now);
    const ModelDailyBars bars {
        { { "Codex", QColor(0, 0, 255), { { calendar.addingDays(today, -1), 2'000 }, { today, 9'020 } } } }, 3
    };
    const auto content = bars.content(now, calendar, usFormat());
    // The list ends with today, so the last point is the day with 9,020 tokens.
    const auto& tallest = content.series.front().points.back();
    for (const ChartPixels::Look& look : ChartPixels::kLooks) {
        const auto [gridTop, barTop] = ChartPixels::barAgainstGrid(
            content, QSize(300, 140), look, (tallest.x + tallest.x1) / 2, "daily-bars-grid");
        // Rows count downwards from the top of the image, so a smaller row is higher. A negative
        // `gridTop` would pass the comparison below without a line having been measured, hence
        // these asserts.
        ASSERT_GE(gridTop, 0) << look.name();
        ASSERT_GE(barTop, 0) << look.name();
        EXPECT_LE(gridTop, barTop) << look.name() << ": the top grid line lies below the bar's top";
    }
}

} // namespace
} // namespace tallyvane
