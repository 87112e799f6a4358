/*
 * Checks the geometry of the usage chart and the texts of its legend. The chart functions turn a
 * range and kNow into a time span, map times and percentages to points, and build sample lines and
 * forecast marks from them; Chart::build gathers these into one content value. The legend lists
 * the shown providers, or their values at a hovered time. Tests pass in kNow and a fixed 280-wide
 * size, so positions can be worked out by hand: in the week chart one day is 40 wide and the
 * present lies at 120.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Models/Widgets/ModelsMenuChart.h"
#include "Tallyvane/Models/Widgets/ModelsMenuLegend.h"
#include "Tallyvane/Models/Widgets/tests/ModelsMenuFixtures.h"

namespace tallyvane {
namespace {

using namespace ModelsMenuFixtures;
namespace Chart = ModelsMenuChart;

constexpr double kWidth = 280;
const QSizeF kSize(kWidth, Chart::kHeight); // plot 118 high
// The part of the height left for drawing once the label band is taken off; the y positions below
// are measured within it.
constexpr double kPlot = Chart::kHeight - Chart::kLabelBand;

// Reduces the labels to their texts in drawing order, so one comparison checks wording, count and
// order together.
std::vector<std::string> labelTexts(const Chart::Content& content)
{
    std::vector<std::string> texts;
    for (const auto& label : content.labels)
        texts.push_back(label.text);
    return texts;
}

TEST(ModelsMenuChartTest, WeekAndDayFrames)
{
    // With no providers shown, the frame, labels and grid must still be complete, as they depend
    // only on the range and the time.
    const auto shownNone = std::vector<const ModelInsights*> {};
    const auto week = Chart::build(shownNone, ModelsMenuRange::week, kNow, std::nullopt, kSize, kFormat);
    EXPECT_EQ(week.span, (Chart::Span { at(-3 * kDay), at(4 * kDay) }));
    ASSERT_TRUE(week.forecastZone);
    // The week runs from three days back to four days ahead, so the forecast zone starts at 3/7 of
    // the width, 120, and reaches the right edge.
    EXPECT_DOUBLE_EQ(week.forecastZone->left(), kWidth * 3 / 7);
    EXPECT_DOUBLE_EQ(week.forecastZone->right(), kWidth);
    EXPECT_DOUBLE_EQ(week.forecastZone->height(), kPlot);
    EXPECT_EQ(labelTexts(week), (std::vector<std::string> { "Wed", "Thu", "Fri", "Now", "Sun", "Mon", "Tue" }));
    // The first label belongs to the left edge, x = 0, but is moved in to 12.
    EXPECT_DOUBLE_EQ(week.labels.front().centreX, 12);
    EXPECT_TRUE(week.labels[3].now);

    const auto day = Chart::build(shownNone, ModelsMenuRange::day, kNow, std::nullopt, kSize, kFormat);
    EXPECT_FALSE(day.forecastZone);
    // The day range ends at the present, which puts "now" on the right edge and leaves no room for
    // a forecast zone.
    EXPECT_DOUBLE_EQ(day.nowX, kWidth);
    EXPECT_EQ(labelTexts(day), (std::vector<std::string> { "24 h ago", "12 h", "Now" }));
    EXPECT_DOUBLE_EQ(day.labels[0].centreX, 12);
    EXPECT_DOUBLE_EQ(day.labels[1].centreX, kWidth / 2);
    EXPECT_DOUBLE_EQ(day.labels[2].centreX, kWidth - 12);

    ASSERT_EQ(day.grid.size(), 2u);
    EXPECT_DOUBLE_EQ(day.grid[0].y, Chart::yPosition(50, kPlot));
    // The scale keeps a margin at both ends: 0 % lies 4 above the bottom of the plot and 100 %
    // lies 8 below its top. Values far above 100 are capped, so 140 is drawn at the same height as
    // 110.
    EXPECT_DOUBLE_EQ(Chart::yPosition(0, kPlot), kPlot - 4);
    EXPECT_DOUBLE_EQ(Chart::yPosition(100, kPlot), 8);
    EXPECT_DOUBLE_EQ(Chart::yPosition(140, kPlot), Chart::yPosition(110, kPlot));
}

TEST(ModelsMenuChartTest, VisibleSamplesCarryTheUseAtTheStartIn)
{
    const Date start = at(-kDay);
    const AllowanceSample inside { at(-2 * kHour), 40, at(2 * kDay) };
    // The earlier reading's window reset before the chart starts: the line begins at 0 %.
    const std::vector<AllowanceSample> resetBefore { { at(-3 * kDay), 80, at(-2 * kDay) }, inside };
    auto visible = Chart::visibleSamples(resetBefore, start, kNow);
    ASSERT_EQ(visible.size(), 2u);
    // The opening point is made up: it sits at the chart start with use 0 but keeps the reset time
    // of the earlier reading.
    EXPECT_EQ(visible[0], (AllowanceSample { start, 0, at(-2 * kDay) }));
    // Its cycle is still running: the line begins at its use.
    const std::vector<AllowanceSample> running { { at(-30 * kHour), 30, at(2 * kDay) }, inside };
    visible = Chart::visibleSamples(running, start, kNow);
    EXPECT_EQ(visible[0], (AllowanceSample { start, 30, at(2 * kDay) }));
    EXPECT_TRUE(Chart::visibleSamples({}, start, kNow).empty());

    // visible still holds the running cycle from above, 30 % and then 40 %.
    const auto line = Chart::stepPath(visible, Chart::chartWindow(ModelsMenuRange::day, kNow), kNow, kSize);
    const double x = Chart::xPosition(inside.time, Chart::chartWindow(ModelsMenuRange::day, kNow), kWidth);
    // The line is a staircase: it holds 30 % until the reading two hours ago, at 22/24 of the
    // width, rises straight up to 40 % there and stays level to the present. A sloped line would
    // suggest use between readings that nobody measured.
    EXPECT_EQ(line,
        QPolygonF({ QPointF(0, Chart::yPosition(30, kPlot)), QPointF(x, Chart::yPosition(30, kPlot)),
            QPointF(x, Chart::yPosition(40, kPlot)), QPointF(kWidth, Chart::yPosition(40, kPlot)) }));
}

TEST(ModelsMenuChartTest, ForecastBandToTheEdgeOrTheReset)
{
    // A reset six days ahead lies outside the week chart: the band ends at the right edge, two
    // thirds of the way to the projected values, with neither reset rule nor cap dot.
    auto far = provider(ModelKind::claude(), 30, 6 * kDay);
    // Four of the six days fit in the chart, so the edges are 30 + 60 × 2/3 = 70 and 30 + 30 × 2/3
    // = 50, with the middle line at 60. The highest value, 90, never reaches the cap.
    far.projection = projection(30, 60, 90, 6 * kDay);
    const auto span = Chart::chartWindow(ModelsMenuRange::week, kNow);
    auto marks = Chart::forecast(far, span, kNow, kSize);
    ASSERT_TRUE(marks);
    const QPointF start(kWidth * 3 / 7, Chart::yPosition(30, kPlot));
    // The corner order is start, high edge, low edge; the check of band[1] further down relies on
    // it.
    EXPECT_EQ(marks->band,
        QPolygonF(
            { start, QPointF(kWidth, Chart::yPosition(70, kPlot)), QPointF(kWidth, Chart::yPosition(50, kPlot)) }));
    EXPECT_EQ(marks->line, QLineF(start, QPointF(kWidth, Chart::yPosition(60, kPlot))));
    EXPECT_FALSE(marks->resetX);
    EXPECT_FALSE(marks->capDot);

    // Reaching the cap inside the chart, resetting two days ahead.
    auto near = provider(ModelKind::codex(), 60);
    near.projection = projection(60, 80, 130, 2 * kDay);
    marks = Chart::forecast(near, span, kNow, kSize);
    // The optionals are dereferenced below, so the test has to stop here if one is empty.
    ASSERT_TRUE(marks && marks->resetX && marks->capDot);
    EXPECT_DOUBLE_EQ(*marks->resetX, Chart::xPosition(at(2 * kDay), span, kWidth));
    EXPECT_DOUBLE_EQ(marks->capDot->y(), 8);
    // The faster pace covers the missing 40 of 70 points in 4/7 of two days, which puts the dot at
    // about x = 165.7, before the reset at 200. Its y of 8 is the 100 % height.
    EXPECT_DOUBLE_EQ(marks->capDot->x(), Chart::xPosition(*near.projection->limitDate(kNow), span, kWidth));
    EXPECT_DOUBLE_EQ(marks->band[1].y(), Chart::yPosition(130, kPlot));

    // No projection: no marks; the 24-hour chart draws none at all.
    EXPECT_FALSE(Chart::forecast(provider(ModelKind::codex(), 60), span, kNow, kSize));
    // The list holds pointers to the providers, so near has to outlive the build calls. The same
    // provider goes to both ranges, which shows that the range alone removes the forecast.
    const std::vector<const ModelInsights*> shown { &near };
    EXPECT_FALSE(Chart::build(shown, ModelsMenuRange::day, kNow, std::nullopt, kSize, kFormat).series.at(0).forecast);
    const auto weekContent = Chart::build(shown, ModelsMenuRange::week, kNow, std::nullopt, kSize, kFormat);
    EXPECT_TRUE(weekContent.series.at(0).forecast);
    EXPECT_TRUE(weekContent.series.at(0).line.isEmpty()); // no samples
}

TEST(ModelsMenuChartTest, HoverTimeAndReadOut)
{
    const auto span = Chart::chartWindow(ModelsMenuRange::week, kNow);
    // The middle of the chart is 3.5 days after a start three days ago, hence 12 hours from now.
    EXPECT_EQ(Chart::hoverTime(kWidth / 2, span, kWidth), at(12 * kHour));

    auto claude = provider(ModelKind::claude(), 40, 2 * kDay);
    claude.samples = { { at(-2 * kDay), 70, at(-kDay) }, { at(-10 * kHour), 40, at(2 * kDay) } };
    claude.projection = projection(40, 55, 70, 2 * kDay);
    struct Case {
        double hoverAt;
        std::optional<std::string> text;
    };
    // Before the first sample there is a dash, since nothing is known. After kNow the values are
    // interpolated: halfway to the reset, 40 to 55 gives 47.5, shown as 48, and 40 to 70 gives 55.
    // The reset itself still has a value, but one second later there is none.
    for (const auto& c : std::vector<Case> { { -3 * kDay, "Claude \u2014" }, { -30 * kHour, "Claude 70%" },
             // The sample's window had reset by then.
             { -20 * kHour, "Claude 0%" }, { -kHour, "Claude 40%" }, { kDay, "Claude 48\u201355%" },
             { 2 * kDay, "Claude 55\u201370%" }, { 2 * kDay + 1, std::nullopt } })
        EXPECT_EQ(ModelsMenuLegend::hoverValue(claude, at(c.hoverAt), kNow), c.text) << c.hoverAt;

    // A reset under a second away: the forecast fraction is taken over one second.
    auto imminent = provider(ModelKind::codex(), 40, 0.5);
    // Half a second over the one-second minimum gives a fraction of 0.5, so the range is 45 to 50
    // and not the full 50 to 60.
    imminent.projection = projection(40, 50, 60, 0.5);
    EXPECT_EQ(ModelsMenuLegend::hoverValue(imminent, at(0.5), kNow), "Codex 45\u201350%");
    // A future time without a projection has no text at all, unlike a past time without samples,
    // which shows a dash.
    EXPECT_EQ(ModelsMenuLegend::hoverValue(provider(ModelKind::codex(), 40), at(kHour), kNow), std::nullopt);
}

TEST(ModelsMenuChartTest, LegendAndReadOutForms)
{
    // claude has no samples and codex has one from an hour ago, so the hover half an hour back
    // covers both the dash and a value.
    auto claude = provider(ModelKind::claude(), 40);
    auto codex = provider(ModelKind::codex(), 20);
    codex.samples = { { at(-kHour), 20, at(kDay) } };
    const std::vector<const ModelInsights*> shown { &claude, &codex };

    const auto week = ModelsMenuLegend::build(shown, ModelsMenuRange::week, kNow, std::nullopt, kFormat);
    // Without a hover time the entries are plain names, and the forecast note appears for the week
    // range only.
    EXPECT_FALSE(week.hoverTime);
    EXPECT_TRUE(week.forecastNote);
    EXPECT_EQ(week.entries,
        (std::vector<ModelsMenuLegend::Entry> { { ModelKind::claude(), "Claude" }, { ModelKind::codex(), "Codex" } }));
    EXPECT_FALSE(ModelsMenuLegend::build(shown, ModelsMenuRange::day, kNow, std::nullopt, kFormat).forecastNote);

    const auto readOut = ModelsMenuLegend::build(shown, ModelsMenuRange::week, kNow, at(-30 * 60), kFormat);
    EXPECT_EQ(readOut.hoverTime, "Sat 3:11 PM");
    // While a time is hovered the note gives way to the read-out, even in the week range.
    EXPECT_FALSE(readOut.forecastNote);
    EXPECT_EQ(readOut.entries,
        (std::vector<ModelsMenuLegend::Entry> {
            { ModelKind::claude(), "Claude \u2014" }, { ModelKind::codex(), "Codex 20%" } }));
    // In the forecast, providers without one take no place.
    EXPECT_TRUE(ModelsMenuLegend::build(shown, ModelsMenuRange::week, kNow, at(kHour), kFormat).entries.empty());
}

} // namespace
} // namespace tallyvane
