// The weekly cycle chart and the past-cycles chart as drawn, light and dark, at 1x and 2x.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Models/Page/CycleChartViews.h"
#include "Tallyvane/Models/Page/ModelCycleChart.h"
#include "Tallyvane/Models/Page/ModelPastCyclesChart.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;
using namespace ChartPixels;

// A first cycle whose readings begin at hour 40, now at hour 50 with 42 % of the week used, and a
// level projection at 30 %, so the projection's dashes run along one row.
ModelInsights firstCycle()
{
    auto value = insights({ { 40, 10 }, { 43, 20 }, { 46, 30 } }, 0, 50);
    value.weekly = UsageWindow { "7 days", 41.6, std::nullopt, std::nullopt };
    value.projection = AllowanceProjection { 30, value.current->reset, 50 * kHour, kWeek, 30, 30 };
    return value;
}

// The chart's content, its colours resolved in `appearance` as the page builds it.
ChartContent cycleContent(Appearance appearance)
{
    const AppearanceScope scope(appearance);
    return ModelCycleChart(firstCycle(), usFormat()).content();
}

// The chart rendered at its page height in one look, with the mapping from hours and percent to
// the image's device pixels.
struct DrawnCycle {
    explicit DrawnCycle(const Look& shown)
        : look(shown)
        , image(renderChart(cycleContent(shown.appearance), QSize(620, 240), shown, {}, &plot))
        , paper(background(shown.appearance))
    {
    }
    int x(double hours) const { return int(std::lround((plot.left() + hours / 168 * plot.width()) * look.ratio)); }
    int y(double used) const { return int(std::lround((plot.bottom() - used / 100 * plot.height()) * look.ratio)); }
    // The device column or row holding a one-point rule at logical `at`.
    int rulePixel(double logical) const { return int(std::lround(logical - 0.5) * look.ratio); }

    Look look;
    QRectF plot;
    QImage image;
    QColor paper;
};

TEST(ModelCyclePixels, RulesDashAsTheChartSays)
{
    for (const Look& look : kLooks) {
        const DrawnCycle drawn(look);
        const auto& plot = drawn.plot;
        // Cap: 2 on, 3 off along the top, right of the now rule.
        const int capRow = drawn.rulePixel(plot.top());
        const auto cap
            = innerDashLengths(runsAlongRow(drawn.image, capRow, drawn.x(60), drawn.x(160), drawn.paper, 48));
        ASSERT_GE(cap.size(), 4u) << look.name();
        for (std::size_t i = 0; i < cap.size(); ++i)
            EXPECT_EQ(cap[i], (i % 2 ? 3 : 2) * look.ratio) << look.name() << " cap run " << i;
        // Now: 3 on, 3 off, above the current line and the projection.
        const int nowColumn = drawn.rulePixel(plot.left() + 50.0 / 168 * plot.width());
        const auto now
            = innerDashLengths(runsAlongColumn(drawn.image, nowColumn, drawn.y(95), drawn.y(40), drawn.paper, 48));
        ASSERT_GE(now.size(), 4u) << look.name();
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i], 3 * look.ratio) << look.name() << " now run " << i;
        // Projection: 4 on, 4 off along its level line at 30 %, its antialiased ends counted from
        // half their full ink.
        const int row = inkiestRow(drawn.image, drawn.y(30), drawn.x(60), drawn.x(160), drawn.paper, 48);
        const QColor full
            = strongestInk(drawn.image, QRect(drawn.x(60), row, drawn.x(160) - drawn.x(60), 1), drawn.paper);
        const int half = std::max({ std::abs(full.red() - drawn.paper.red()),
                             std::abs(full.green() - drawn.paper.green()), std::abs(full.blue() - drawn.paper.blue()) })
            / 2;
        const auto projection
            = innerDashLengths(runsAlongRow(drawn.image, row, drawn.x(60), drawn.x(160), drawn.paper, half));
        ASSERT_GE(projection.size(), 4u) << look.name();
        for (std::size_t i = 0; i < projection.size(); ++i)
            EXPECT_NEAR(projection[i], 4 * look.ratio, 1) << look.name() << " projection run " << i;
    }
}

TEST(ModelCyclePixels, GridBandAndLabelsSitWhereTheChartSays)
{
    for (const Look& look : kLooks) {
        const DrawnCycle drawn(look);
        keep(drawn.image, "weekly-cycle " + look.name());
        const auto& plot = drawn.plot;
        for (const double mark : { 25.0, 50.0, 75.0 })
            EXPECT_GT(rowCoverage(drawn.image, drawn.y(mark), drawn.x(100), drawn.x(165), drawn.paper), 0.95)
                << look.name() << " grid line at " << mark;

        // The start band at 0.08 of the secondary colour, clear of notes and grid lines.
        const QColor secondary = systemColor(SystemColor::secondaryLabel, look.appearance);
        const QRect inBand(QPoint(drawn.x(5), drawn.y(95)), QPoint(drawn.x(15), drawn.y(80)));
        EXPECT_NEAR(opacityOver(meanColor(drawn.image, inBand), drawn.paper, QColor(secondary.rgb())),
            secondary.alphaF() * 0.08, 0.01)
            << look.name();

        // "No readings yet" centred over the band (hours 0 to 40, 0 to 100 %).
        const QRect noteArea(QPoint(drawn.x(0) + 2, drawn.y(62)), QPoint(drawn.x(39), drawn.y(38)));
        const QRect note = inkBounds(drawn.image, noteArea, drawn.paper, 40);
        ASSERT_FALSE(note.isEmpty()) << look.name();
        EXPECT_NEAR(note.center().x(), drawn.x(20), 3 * look.ratio) << look.name();
        EXPECT_NEAR(note.center().y(), drawn.y(50), 3 * look.ratio) << look.name();

        // "Now · 42%" above the plot, starting at the now rule, in the provider's colour.
        const QRect aboveNow(
            QPoint(drawn.x(50) - 4 * int(look.ratio), 0), QPoint(drawn.x(100), int(plot.top() * look.ratio) - 1));
        const QRect label = inkBounds(drawn.image, aboveNow, drawn.paper, 40);
        ASSERT_FALSE(label.isEmpty()) << look.name();
        EXPECT_GE(label.left(), drawn.x(50) - look.ratio) << look.name();
        EXPECT_LE(label.left(), drawn.x(50) + 4 * look.ratio) << look.name();
        const QColor provider = MeterChartStyle::providerColor("codex").resolve(look.appearance);
        const QColor ink = strongestInk(drawn.image, label, drawn.paper);
        EXPECT_NEAR(ink.red(), provider.red(), 40) << look.name();
        EXPECT_NEAR(ink.green(), provider.green(), 40) << look.name();
        EXPECT_NEAR(ink.blue(), provider.blue(), 40) << look.name();

        // Day labels start at their grid line: "Tue 8" just right of the mark at 24 hours.
        const QRect dayBand(QPoint(drawn.x(24) - 20 * int(look.ratio), int((plot.bottom() + 3) * look.ratio)),
            QPoint(drawn.x(48) - 20 * int(look.ratio), int((plot.bottom() + 18) * look.ratio)));
        const QRect day = inkBounds(drawn.image, dayBand, drawn.paper, 40);
        ASSERT_FALSE(day.isEmpty()) << look.name();
        EXPECT_GE(day.left(), drawn.x(24)) << look.name();
        EXPECT_LE(day.left(), drawn.x(24) + 5 * look.ratio) << look.name();

        // The current line ends round: its last rise to 30 % at hour 46 reaches a point above it.
        EXPECT_TRUE(inked(drawn.image, QPoint(drawn.x(46), drawn.y(30) - int(look.ratio)), drawn.paper, 48))
            << look.name();
    }
}

// The previous cycles step with square corners: where a past line turns from its rise at hour 20
// to its level at 40 %, the corner is drawn as a mitred one is, fuller than a bevelled one.
TEST(ModelCyclePixels, PreviousCyclesTurnWithSquareCorners)
{
    const auto withJoin = [](ChartContent content, Qt::PenJoinStyle join) {
        for (auto& series : content.series)
            if (series.name == "Previous cycles")
                series.join = join;
        return content;
    };
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        auto value = insights({ { 0, 2 }, { 2, 2 }, { 4, 3 } }, 0, 6);
        value.past = { cycle(kCycleStart - kWeek, { { 16, 5 }, { 18, 5 }, { 20, 40 }, { 22, 40 }, { 24, 40 } }) };
        const ChartContent content = ModelCycleChart(value, usFormat()).content();
        QRectF plot;
        const QImage drawn = renderChart(content, QSize(620, 240), look, {}, &plot);
        const QImage mitred = renderChart(withJoin(content, Qt::MiterJoin), QSize(620, 240), look);
        const QImage bevelled = renderChart(withJoin(content, Qt::BevelJoin), QSize(620, 240), look);
        keep(drawn, "weekly-cycle-past-corner " + look.name());
        // The outer corner, up and left of the turn, in a block a few pixels beyond the stroke.
        const QPointF turn(
            (plot.left() + 20.0 / 168 * plot.width()) * look.ratio, (plot.bottom() - 0.4 * plot.height()) * look.ratio);
        const QRect corner(
            QPoint(int(std::floor(turn.x())) - 3 * int(look.ratio), int(std::floor(turn.y())) - 3 * int(look.ratio)),
            QPoint(int(std::floor(turn.x())), int(std::floor(turn.y()))));
        const QColor paper = background(look.appearance);
        const QColor secondary(systemColor(SystemColor::secondaryLabel, look.appearance).rgb());
        const auto ink = [&](const QImage& image) {
            double sum = 0;
            for (int y = corner.top(); y <= corner.bottom(); ++y)
                for (int x = corner.left(); x <= corner.right(); ++x)
                    sum += opacityOver(image.pixelColor(x, y), paper, secondary);
            return sum;
        };
        ASSERT_GT(ink(mitred) - ink(bevelled), 0.02) << look.name() << ": the block holds the corner";
        EXPECT_EQ(drawn.copy(corner), mitred.copy(corner))
            << look.name() << ": ink " << ink(drawn) << ", mitred " << ink(mitred) << ", bevelled " << ink(bevelled);
    }
}

TEST(ModelCyclePixels, ThisCycleReadsInThePrimaryColour)
{
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        CycleChartView view(ModelCycleChart(firstCycle(), usFormat()));
        view.resize(620, 320);
        view.hoverAt(view.plot()->plotRect().left() + 45.0 / 168 * view.plot()->plotRect().width());
        // The read-out's labels took new texts: laid out again before they are measured.
        view.layout()->activate();
        for (auto* row : view.findChildren<QWidget*>())
            if (row->layout())
                row->layout()->activate();
        const QImage image = render(view, look.ratio);
        keep(image, "weekly-cycle-readout " + look.name());
        const QLabel* thisCycle = nullptr;
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (!label->isHidden() && label->text().startsWith("This cycle") && label->text().endsWith("%"))
                thisCycle = label; // the read-out's, not the legend's "This cycle"
        ASSERT_NE(thisCycle, nullptr) << look.name();
        const QRect area(thisCycle->mapTo(&view, QPoint(0, 0)) * look.ratio, thisCycle->size() * look.ratio);
        const QColor paper = background(look.appearance);
        const QColor ink = strongestInk(image, area, paper);
        const QColor primary = TextStyles::color(Tone::primary);
        EXPECT_NEAR(ink.red(), primary.red(), 30) << look.name();
        EXPECT_NEAR(ink.green(), primary.green(), 30) << look.name();
    }
}

// The read-out names the reading whose level is drawn under the pointer: in the second half of a
// step (readings at 40 h, 10 %, and 43 h, 20 %; the pointer at 42 h) the line still stands at 10 %
// there, though the next reading is nearer. Measured in the column just left of the pointer's rule.
TEST(ModelCyclePixels, TheReadoutNamesTheLevelDrawnUnderThePointer)
{
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name());
        const AppearanceScope scope(look.appearance);
        CycleChartView view(ModelCycleChart(firstCycle(), usFormat()));
        view.resize(620, 320);
        view.layout()->activate();
        const QRectF plot = view.plot()->plotRect();
        const double pointer = plot.left() + 42.0 / 168 * plot.width();
        view.hoverAt(pointer);
        const QImage image = render(view, look.ratio);
        keep(image, "weekly-cycle-readout-step " + look.name());
        std::optional<double> named;
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            const QString text = label->text();
            if (!label->isHidden() && text.startsWith("This cycle ") && text.endsWith("%"))
                named = text.mid(11).chopped(1).toDouble();
        }
        ASSERT_TRUE(named);
        const auto& series = view.plot()->content().series;
        const auto line = std::ranges::find(series, std::string("This cycle"), &ChartSeries::name);
        ASSERT_NE(line, series.end());
        // The rows of the line's colour in the column 1.5 points left of the pointer.
        const QPoint origin = view.plot()->mapTo(&view, QPoint(0, 0));
        const int column = int(std::lround((origin.x() + pointer - 1.5) * look.ratio));
        const QColor paper = background(look.appearance);
        double rows = 0;
        int count = 0;
        for (int y = int((origin.y() + plot.top()) * look.ratio); y < int((origin.y() + plot.bottom()) * look.ratio); ++y)
            if (opacityOver(image.pixelColor(column, y), paper, line->fixedColor) > 0.8) {
                rows += y;
                ++count;
            }
        ASSERT_GT(count, 0) << "no line under the pointer";
        const double drawn = 100 * (plot.bottom() - (rows / count / look.ratio - origin.y())) / plot.height();
        EXPECT_NEAR(*named, drawn, 2) << "the read-out names " << *named << " %, the line stands at " << drawn << " %";
    }
}

// Two past cycles and the current one, the middle one restarted two days early; no peak lies on a
// grid line, which would cross the bars' corners.
ModelInsights threeCycles()
{
    auto value = insights({ { 10, 20 }, { 40, 35 } }, 0, 45);
    auto early = cycle(kCycleStart - kWeek, { { 10, 30 }, { 100, 80 } });
    early.end = dateFromUnixSeconds(kCycleStart);
    early.reset = dateFromUnixSeconds(kCycleStart + 2 * 86400);
    value.past = { cycle(kCycleStart - 2 * kWeek, { { 10, 40 }, { 120, 95 } }), early };
    return value;
}

TEST(ModelCyclePixels, PastCyclesHaveGridLinesRoundedBarsAndATriangleLegend)
{
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        PastCyclesChartView view(ModelPastCyclesChart(threeCycles(), usFormat()), Calendar::utc());
        view.resize(620, 190);
        const QImage image = render(view, look.ratio);
        keep(image, "past-cycles " + look.name());
        const QColor paper = background(look.appearance);
        const ChartView& plotView = *view.plot();
        const QRectF plot = plotView.plotRect();
        const auto [low, high] = plotView.xRange();
        const auto yAt
            = [&](double used) { return int(std::lround((plot.bottom() - used / 110 * plot.height()) * look.ratio)); };
        const auto xAt = [&](double time) {
            return int(std::lround((plot.left() + (time - low) / (high - low) * plot.width()) * look.ratio));
        };
        // Grid lines at 50 and 100 % over the current cycle, whose bar stays below them.
        for (const double mark : { 50.0, 100.0 }) {
            const int left = xAt(kCycleStart + 3 * kHour);
            const int right = xAt(kCycleStart + 40 * kHour);
            EXPECT_GT(rowCoverage(image, yAt(mark), left, right, paper), 0.9) << look.name() << " at " << mark;
        }
        // Each bar's top corners are rounded with radius 2 points: each takes (1 - π/4) × (2 × ratio)²
        // device pixels from the square corner. A corner against a taller neighbour (the current
        // cycle starts where the last one ended) has that neighbour's fill beside it and is left out;
        // beside a lower one the edge is measured only above that neighbour, whose fill continues a
        // partly covered edge column below its own top.
        std::vector<QRectF> bars;
        for (const auto& series : plotView.content().series)
            if (series.name == "Peak") {
                const ChartPoint& peak = series.points.front();
                bars.emplace_back(QPointF(plot.left() + (peak.x - low) / (high - low) * plot.width(),
                                      plot.bottom() - peak.y / 110 * plot.height()),
                    QPointF(plot.left() + (peak.x1 - low) / (high - low) * plot.width(), plot.bottom()));
            }
        ASSERT_EQ(bars.size(), 3u) << look.name();
        const double radius = 2 * look.ratio;
        int measured = 0;
        for (const QRectF& bar : bars)
            for (const Qt::Corner corner : { Qt::TopLeftCorner, Qt::TopRightCorner }) {
                const double edge = corner == Qt::TopLeftCorner ? bar.left() : bar.right();
                QRectF clear = bar;
                bool againstTaller = false;
                for (const QRectF& other : bars)
                    if (other != bar
                        && std::abs((corner == Qt::TopLeftCorner ? other.right() : other.left()) - edge) < 1) {
                        againstTaller = againstTaller || other.top() < bar.top() + 3;
                        clear.setBottom(std::min(clear.bottom(), other.top()));
                    }
                if (againstTaller)
                    continue;
                ++measured;
                EXPECT_NEAR(cornerCut(image, QRectF(clear.topLeft() * look.ratio, clear.size() * look.ratio), corner,
                                paper, int(radius) + 2),
                    (1 - M_PI / 4) * radius * radius, 0.3 * radius)
                    << look.name() << " bar at " << bar.left() << (corner == Qt::TopLeftCorner ? " left" : " right");
            }
        EXPECT_GE(measured, 4) << look.name();

        // The restart legend: an orange triangle beside the words alone.
        const QLabel* restarted = nullptr;
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (!label->isHidden() && label->text().contains("Restarted early"))
                restarted = label;
        ASSERT_NE(restarted, nullptr) << look.name();
        EXPECT_EQ(restarted->text(), "Restarted early") << look.name();
        const QPoint labelAt = restarted->mapTo(&view, QPoint(0, 0));
        const QRect swatchArea(
            QPoint(labelAt.x() - 14, labelAt.y()) * look.ratio, QSize(14, restarted->height()) * look.ratio);
        const QRect triangle = inkBounds(image, swatchArea, paper, 40);
        ASSERT_FALSE(triangle.isEmpty()) << look.name();
        const QColor orange = systemColor(SystemColor::orange, look.appearance);
        const QColor ink = strongestInk(image, triangle, paper);
        EXPECT_NEAR(ink.red(), orange.red(), 30) << look.name();
        EXPECT_NEAR(ink.green(), orange.green(), 30) << look.name();
        // Narrow at the top, wide at the bottom.
        const auto rowInk
            = [&](int y) { return rowCoverage(image, y, triangle.left(), triangle.right() + 1, paper, 0); };
        EXPECT_LT(rowInk(triangle.top() + int(look.ratio)), rowInk(triangle.bottom() - int(look.ratio)) * 0.6)
            << look.name();
    }
}

// The now rule's label and the past cycles' peak labels are semibold: each chart draws exactly as
// its content with those labels set semibold, and not as with them bold. Drawn in URW Gothic, whose
// demibold and bold faces differ, where the default face draws the two weights alike.
TEST(ModelCyclePixels, TheNowAndPeakLabelsAreSemibold)
{
    const QFont gothic(QStringLiteral("URW Gothic"));
    if (!QFontInfo(gothic).family().startsWith(gothic.family()))
        GTEST_SKIP() << "needs URW Gothic, a face whose demibold and bold differ";
    // The application font is the charts' face; the former one returns however the test ends.
    const std::unique_ptr<const QFont, void (*)(const QFont*)> former(
        new QFont(QApplication::font()), [](const QFont* font) {
            QApplication::setFont(*font);
            delete font;
        });
    QApplication::setFont(gothic);
    const Look look { Appearance::light, 2 };
    const auto nowLabel = ModelCycleChart(firstCycle(), usFormat()).nowLabel();
    struct Case {
        const char* name;
        ChartContent content;
        std::function<bool(const ChartNote&)> label;
    };
    const std::vector<Case> cases {
        { "now rule", cycleContent(look.appearance), [&](const ChartNote& note) { return note.text == nowLabel; } },
        { "peaks", ModelPastCyclesChart(threeCycles(), usFormat()).content(Calendar::utc()),
            [](const ChartNote&) { return true; } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto drawnWith = [&](std::optional<QFont::Weight> weight) {
            ChartContent content = test.content;
            for (auto& note : content.notes)
                if (weight && test.label(note))
                    note.weight = *weight;
            return renderChart(content, QSize(620, 240), look);
        };
        ASSERT_TRUE(std::ranges::any_of(test.content.notes, test.label));
        const QImage semibold = drawnWith(QFont::DemiBold);
        ASSERT_NE(semibold, drawnWith(QFont::Bold)) << "the face draws both weights alike";
        const QImage drawn = drawnWith(std::nullopt);
        ASSERT_EQ(drawn.size(), semibold.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != semibold.pixel(x, y);
        EXPECT_EQ(differing, 0) << "device pixels that differ from the labels drawn semibold";
    }
}

} // namespace
} // namespace tallyvane
