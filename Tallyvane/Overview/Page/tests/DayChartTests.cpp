/*
 * Tests the small chart of one day, first as pure geometry and then as a drawn widget.
 * DayChartGeometry::layout turns a DayChartContent and a plot size into bars, line points, a band
 * and the position of the present, which the tests compare with coordinates worked out by hand.
 * The widget tests then check its spoken text, its plot area and the colours that reach the
 * pixels, in light and dark.
 */
#include "Tallyvane/Overview/Page/DayChart.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"

namespace tallyvane {
namespace {

// A width of 240 gives each of the 24 hours 10 units, so hour 6 begins at x = 60 and the expected
// coordinates can be worked out in the head.
constexpr double kWidth = 240;
constexpr double kHeight = 54;
const Date kStart = dateFromUnixSeconds(1'800'000'000);

// Takes fractions too; 0.5 is half an hour after the start.
Date hour(double h)
{
    return kStart + Seconds(h * 3'600);
}

// Places the present at hour 12 and sets no maximum and no band, so the top follows the data
// unless a test changes that.
DayChartContent chart(
    std::vector<std::pair<Date, double>> series, DayChartContent::Style style = DayChartContent::Style::bars)
{
    DayChartContent content;
    content.title = "CPU per hour";
    content.series = std::move(series);
    content.start = kStart;
    content.now = hour(12);
    content.style = style;
    content.summary = [](double largest) { return "Highest " + std::to_string(static_cast<int>(largest)); };
    return content;
}

TEST(DayChart, TheTopFollowsTheDataTheBandOrTheFixedMaximum)
{
    struct Case {
        const char* name;
        DayChartContent content;
        double top;
    };
    // Without a fixed maximum the top is the larger of data and band plus a tenth: 50 gives 55,
    // and a band up to 80 gives 88. An empty series gives 1.1, as if its largest value were 1. A
    // fixed 100 stays 100 even with a value of 130. A top of 0 becomes 1e-9, so that dividing by
    // it stays defined.
    auto banded = chart({ { hour(1), 50 } });
    banded.band = BriefingStatistics::Range { 20, 80 };
    auto fixed = chart({ { hour(1), 130 } });
    fixed.maxValue = 100;
    auto zero = chart({ { hour(1), 0 } });
    zero.maxValue = 0;
    const std::vector<Case> cases {
        { "the data with 10 % headroom", chart({ { hour(1), 50 }, { hour(2), 10 } }), 55 },
        { "the band above the data", banded, 88 },
        { "nothing at all", chart({}), 1.1 },
        { "a fixed maximum takes no headroom", fixed, 100 },
        { "a top of zero is raised", zero, 1e-9 },
        { "all zero data", chart({ { hour(1), 0 } }), 1e-9 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(DayChartGeometry::layout(testCase.content, kWidth, kHeight).top, testCase.top);
    }
    // The band's upper edge sits at 1/11 of the plot below the top.
    EXPECT_NEAR(DayChartGeometry::layout(banded, kWidth, kHeight).band->top(), kHeight / 11, 1e-9);
}

TEST(DayChart, BarsStandInTheirHour)
{
    auto content = chart({ { hour(0), 0 }, { hour(6), 50 }, { hour(7), 100 } });
    content.maxValue = 100;
    const auto geometry = DayChartGeometry::layout(content, kWidth, kHeight);
    // A bar leaves one unit free on both sides of its hour: hour 6 starts at 60, so its bar runs
    // from 61 and is 8 wide. With a top of 100, the value 50 fills half of 54, which puts the
    // upper edge at 27.
    ASSERT_EQ(geometry.bars.size(), 3U);
    EXPECT_EQ(geometry.bars[0], QRectF(1, kHeight, 8, 1)) << "a zero shows a 1-point stub";
    EXPECT_EQ(geometry.bars[1], QRectF(61, 27, 8, 27));
    EXPECT_EQ(geometry.bars[2], QRectF(71, 0, 8, 54));
    EXPECT_TRUE(geometry.line.empty());

    auto over = chart({ { hour(3), 130 } });
    over.maxValue = 100;
    EXPECT_DOUBLE_EQ(DayChartGeometry::layout(over, kWidth, kHeight).bars.at(0).top(), 0) << "clamped to the top";
    // At a width of 24 an hour is one unit wide, less than the two gaps alone, so the minimum
    // width applies.
    EXPECT_DOUBLE_EQ(DayChartGeometry::layout(over, 24, kHeight).bars.at(0).width(), 2) << "at least 2 points wide";
}

TEST(DayChart, ALineRunsThroughHourMiddlesAndNeedsTwoPoints)
{
    auto single = chart({ { hour(3), 100 } }, DayChartContent::Style::line);
    single.maxValue = 100;
    const auto lone = DayChartGeometry::layout(single, kWidth, kHeight);
    // A single point gives no line, and the line style does not fall back to a bar either.
    EXPECT_TRUE(lone.line.empty());
    EXPECT_TRUE(lone.bars.empty());

    auto two = chart({ { hour(0), 0 }, { hour(23), 100 } }, DayChartContent::Style::line);
    two.maxValue = 100;
    const auto line = DayChartGeometry::layout(two, kWidth, kHeight).line;
    ASSERT_EQ(line.size(), 2U);
    // Hour 0 has its middle at 5 and hour 23 at 235. The value 0 lies on the bottom edge and 100
    // at y = 0, since y grows downwards.
    EXPECT_EQ(line[0], QPointF(5, kHeight));
    EXPECT_EQ(line[1], QPointF(235, 0));
}

TEST(DayChart, TheBandAndTheMarkerEndAtThePresent)
{
    auto content = chart({});
    // Equal bounds would give a height of 0, which is raised to 1. Six hours at 10 units each put
    // both the band's end and the marker at 60.
    content.band = BriefingStatistics::Range { 0.5, 0.5 };
    content.now = hour(6);
    auto geometry = DayChartGeometry::layout(content, kWidth, kHeight);
    ASSERT_TRUE(geometry.band);
    EXPECT_DOUBLE_EQ(geometry.band->left(), 0);
    EXPECT_DOUBLE_EQ(geometry.band->width(), 60);
    EXPECT_DOUBLE_EQ(geometry.band->height(), 1) << "an equal-bounds band shows as a line";
    EXPECT_DOUBLE_EQ(geometry.nowX, 60);
    EXPECT_TRUE(geometry.bars.empty()) << "an empty series draws no marks";

    // At the very start of the day the band still exists but has no width.
    content.now = kStart;
    geometry = DayChartGeometry::layout(content, kWidth, kHeight);
    EXPECT_DOUBLE_EQ(geometry.band->width(), 0);
    EXPECT_DOUBLE_EQ(geometry.nowX, 0);
}

TEST(DayChart, ReadsAsItsSummaryOrAsNoReadingsYet)
{
    int calls = 0;
    auto content = chart({ { hour(1), 12 }, { hour(2), 40 }, { hour(3), 7 } });
    content.summary = [&](double largest) {
        ++calls;
        return "Peak " + std::to_string(static_cast<int>(largest));
    };
    // The summary receives the largest value, 40, and not the latest, 7.
    EXPECT_EQ(content.spokenLabel(), "Peak 40");
    EXPECT_EQ(calls, 1);
    content.series.clear();
    EXPECT_EQ(content.spokenLabel(), "CPU per hour: no readings yet");
    EXPECT_EQ(calls, 1) << "not asked without readings";

    DayChart widget(chart({ { hour(1), 12 } }));
    EXPECT_EQ(widget.accessibleName(), QStringLiteral("Highest 12"));
    // The plot takes the whole width of the widget, while its height stays at the constant.
    widget.resize(480, widget.sizeHint().height());
    EXPECT_EQ(widget.plotRect().height(), DayChart::kPlotHeight);
    EXPECT_EQ(widget.plotRect().width(), 480);
}

// What the widget draws in the plot: the line's colour appears only where there is a line to draw,
// in light and dark and at both pixel ratios.
TEST(DayChart, ALoneHourInLineStyleLeavesThePlotWithoutLineInk)
{
    // The content keeps a pointer to this colour, so it is declared outside the loops and outlives
    // every widget that uses it.
    const NamedColor orange("orange", 0xFF9500, QColor(255, 149, 0));
    struct Case {
        const char* name;
        std::vector<std::pair<Date, double>> series;
        bool lineInk;
    };
    const std::vector<Case> cases {
        { "one point", { { hour(3), 60 } }, false },
        { "two points", { { hour(3), 60 }, { hour(4), 40 } }, true },
    };
    for (const auto& look : ChartPixels::kLooks) {
        // Takes effect before the widget is built and rendered, so both happen in the appearance
        // under test.
        const ChartPixels::AppearanceScope scope(look.appearance);
        for (const auto& c : cases) {
            SCOPED_TRACE(look.name() + ", " + c.name);
            auto content = chart(c.series, DayChartContent::Style::line);
            content.maxValue = 100;
            content.color = &orange;
            DayChart widget(content);
            widget.resize(480, widget.sizeHint().height());
            const QImage image = ChartPixels::render(widget, look.ratio);
            ChartPixels::keep(image, "day chart line " + look.name() + " " + c.name);
            const QRectF plot = widget.plotRect();
            // The plot is given in widget units but the image in device pixels: at a ratio of 2, a
            // plot 480 wide covers 960 columns.
            const QRect pixels((plot.topLeft() * look.ratio).toPoint(), (plot.size() * look.ratio).toSize());
            int orangePixels = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    const QColor seen = image.pixelColor(x, y);
                    // The pure colour 255, 149, 0 lies well inside these limits, which leaves room
                    // for edges blended with the background. Greys fail, as their blue equals
                    // their red.
                    if (seen.red() > 200 && seen.green() > 100 && seen.green() < 190 && seen.blue() < 60)
                        ++orangePixels;
                }
            if (c.lineInk)
                EXPECT_GT(orangePixels, 20);
            else
                EXPECT_EQ(orangePixels, 0);
        }
    }
}

// The desktop turning dark or light while the chart is on screen: the bars and the line take the new
// appearance's colour at once, as a chart built in it draws them.
TEST(DayChart, ALiveAppearanceSwitchRedrawsTheMarksAsAFreshChart)
{
    for (const auto style : { DayChartContent::Style::bars, DayChartContent::Style::line })
        for (const Appearance to : { Appearance::dark, Appearance::light }) {
            const std::string name = std::string(style == DayChartContent::Style::bars ? "bars" : "line")
                + (to == Appearance::dark ? " to dark" : " to light");
            SCOPED_TRACE(name);
            // Three neighbouring hours give both styles something to draw; a line would need at
            // least two.
            auto content = chart({ { hour(2), 40 }, { hour(3), 90 }, { hour(4), 60 } }, style);
            content.color = &MeterChartStyle::claude();
            // The lambda builds its charts from the same content, so a difference can come only
            // from the switch. Not one pixel may differ.
            EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(
                          to, { 480, 100 }, [&] { return std::make_unique<DayChart>(content); }, "day chart " + name),
                0);
        }
}

} // namespace
} // namespace tallyvane
