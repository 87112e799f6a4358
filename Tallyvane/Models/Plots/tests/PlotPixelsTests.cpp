// The comparison column's and the usage history's charts and the capacity card as drawn, light and
// dark, at 1x and 2x.
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Models/Plots/ModelCapacityCardView.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumn.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumnView.h"
#include "Tallyvane/Models/Plots/ModelConsumptionPlotView.h"
#include "Tallyvane/Models/Plots/ModelPeakBarsView.h"
#include "Tallyvane/Models/Plots/ModelWindowHistoryPlot.h"
#include "Tallyvane/Models/Plots/ModelWindowHistoryView.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"

namespace tallyvane {
namespace {

using namespace plottest;
using namespace ChartPixels;

ModelComparisonColumn codexColumn()
{
    const auto series = ModelAllowanceSeries::build(
        { reading("Codex", "7 days", 1, 30), reading("Codex", "7 days", 10, 40), reading("Codex", "7 days", 20, 60) },
        3600 * 12);
    return { ModelKind::codex(), sharedAll(series), {}, { at(0), at(24) }, "Fresh", {} };
}

// The name button carries a chart symbol on every desktop, with or without an icon theme.
TEST(ComparisonColumnPixels, NameButtonShowsAChartSymbol)
{
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        ModelComparisonColumnView view(codexColumn());
        const QIcon icon = view.openButton()->icon();
        ASSERT_FALSE(icon.isNull()) << look.name();
        const QImage drawn = icon.pixmap(QSize(16, 16), look.ratio).toImage();
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inked += drawn.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(inked, 12 * look.ratio * look.ratio) << look.name();
    }
}

// The column's small charts have no selection: the pointer over one draws nothing, and the last
// time mark of a narrow column stays whole.
TEST(ComparisonColumnPixels, NoReadoutAndWholeLabelsInANarrowColumn)
{
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        const auto column = codexColumn();
        ChartView chart;
        chart.setCalendar(Calendar::utc());
        chart.resize(236, int(ModelComparisonColumn::kChartHeight));
        chart.setContent(column.chart(*column.series.front()));
        const QImage still = render(chart, look.ratio);
        keep(still, "comparison-column " + look.name());
        const QPointF middle = chart.plotRect().center();
        QMouseEvent move(QEvent::MouseMove, middle, middle, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        EXPECT_EQ(render(chart, look.ratio), still) << look.name() << ": a read-out appeared";

        const QColor paper = background(look.appearance);
        const QRect lastColumn(still.width() - 1, int(chart.plotRect().bottom() * look.ratio), 1,
            still.height() - int(chart.plotRect().bottom() * look.ratio));
        EXPECT_TRUE(inkBounds(still, lastColumn, paper, 40).isEmpty()) << look.name() << ": a label is cut";
    }
}

// The lines of the limits join mitred.
TEST(UsageHistoryPixels, LinesMitre)
{
    const ModelWindowHistoryPlot plot { ModelKind::claude(),
        { reading("Claude", "5 hours", 1, 10), reading("Claude", "5 hours", 4, 20), reading("Claude", "7 days", 1, 5),
            reading("Claude", "7 days", 4, 8) },
        { at(0), at(6) }, 3 * kHour, 230, std::nullopt, usFormat() };
    const auto content = plot.content();
    for (const auto& series : content.series)
        EXPECT_TRUE(series.mark != ChartMark::line || series.join == Qt::MiterJoin) << series.name;
}

// The desktop turning dark or light while a per-limit history is shown: the limits' lines and
// symbols, the reset rules and the inspected moment take the new appearance's colours at once, as a
// chart built in it draws them.
TEST(UsageHistoryPixels, ALiveAppearanceSwitchRedrawsTheChartAsAFreshChart)
{
    const ModelWindowHistoryPlot plot { ModelKind::codex(),
        { reading("Codex", "5 hours", 1, 10, 5), reading("Codex", "5 hours", 4, 60, 5),
            reading("Codex", "5 hours", 6, 5, 10), reading("Codex", "7 days", 1, 20),
            reading("Codex", "7 days", 6, 35) },
        { at(0), at(8) }, 3 * kHour, 230, std::nullopt, usFormat() };
    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        SCOPED_TRACE(to == Appearance::dark ? "to dark" : "to light");
        const auto build = [&] {
            auto view = std::make_unique<ModelWindowHistoryView>(plot);
            view->chart()->setCalendar(Calendar::utc());
            view->inspect(at(4));
            return view;
        };
        EXPECT_EQ(pixelsUnlikeFresh(to, { 600, 400 }, build, "usage history"), 0);
    }
}

// The same for the consumption plot, by date and aligned: the provider's line, the previous cycle's,
// the reset rules and the selection, as a plot built in the new appearance draws them.
TEST(ConsumptionPlotPixels, ALiveAppearanceSwitchRedrawsThePlotAsAFreshPlot)
{
    const TwoClaudeAccounts accounts;
    std::vector<QuotaObservation> rows;
    // Hourly readings through the end of one cycle and the start of the next, lines without gaps.
    for (double hours = -150; hours <= 100; ++hours)
        if (hours != 0)
            rows.push_back(reading(
                "Claude · Home", "7 days", hours, hours < 0 ? (hours + 168) / 2 : hours / 2, hours < 0 ? 0 : 168));
    const auto series = shared(ModelAllowanceSeries::build(rows, 7200).front());
    ASSERT_EQ(series->cycles.size(), 2u);
    for (const bool aligned : { false, true })
        for (const Appearance to : { Appearance::dark, Appearance::light }) {
            const std::string name
                = std::string(aligned ? "aligned" : "by date") + (to == Appearance::dark ? " to dark" : " to light");
            SCOPED_TRACE(name);
            const ModelConsumptionPlot plot { series, { at(-168), at(168) }, 7200, aligned, at(30), 30.0, usFormat() };
            const auto build = [&] {
                auto view = std::make_unique<ModelConsumptionPlotView>(plot);
                view->chart()->setCalendar(Calendar::utc());
                return view;
            };
            EXPECT_EQ(pixelsUnlikeFresh(to, { 600, 420 }, build, "consumption " + name), 0);
        }
}

// The same for the peak bars of the resets: each bar's fill in the provider's colour of the new
// appearance, as bars built in it.
TEST(PeakBarsPixels, ALiveAppearanceSwitchRedrawsTheBarsAsFreshBars)
{
    const ModelPeakBars bars { ModelKind::claude(),
        { { "Claude", "7 days", at(14), 87.6, at(1), at(13), 4 },
            { "Claude", "7 days", at(200), 40, at(170), at(190), 2 } },
        at(20), usFormat() };
    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        SCOPED_TRACE(to == Appearance::dark ? "to dark" : "to light");
        EXPECT_EQ(pixelsUnlikeFresh(
                      to, { 420, 140 }, [&] { return std::make_unique<ModelPeakBarsView>(bars); }, "peak bars"),
            0);
    }
}

// On the 9-point desktop font the check time is set smaller than the limits' lines above it, and
// whole: its ink is as wide as its text in the second caption (the caption would be wider), and it
// ends inside the card's inset.
TEST(CapacityCardPixels, CheckTimeIsDrawnWholeInTheSmallerCaption)
{
    const QFont system = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(system); });
    QFont desktop = system;
    desktop.setPointSizeF(9);
    QApplication::setFont(desktop);
    const ModelCapacityButton card = twoLimitCodexCard(true);
    const auto inkWidth = [](const QString& text, const QFont& font, const Look& look) {
        QImage image(QSize(240, 40) * look.ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(look.ratio);
        image.fill(background(look.appearance));
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(TextStyles::color(Tone::secondary));
        painter.drawText(QPointF(10, 28), text);
        painter.end();
        return inkBounds(image, image.rect(), background(look.appearance)).width();
    };
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name());
        const AppearanceScope scope(look.appearance);
        ModelCapacityCardView view(card);
        view.resize(200, 200);
        view.show();
        view.layout()->activate();
        const QImage drawn = render(view, look.ratio);
        keep(drawn, "capacity-card-" + look.name());
        const QLabel* checked = nullptr;
        for (const auto* label : view.findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Checked ")))
                checked = label;
        ASSERT_TRUE(checked);
        const QRect line(checked->mapTo(&view, QPoint(0, 0)), checked->size());
        // The line's rows, from its start to just inside the border.
        const QRect band(int(line.left() * look.ratio), int(line.top() * look.ratio),
            int((view.width() - 3 - line.left()) * look.ratio), int(line.height() * look.ratio));
        const QRect ink = inkBounds(drawn, band, background(look.appearance));
        ASSERT_FALSE(ink.isEmpty());

        const int smaller = inkWidth(checked->text(), TextStyles::font(TextStyle::caption2), look);
        const int caption = inkWidth(checked->text(), TextStyles::font(TextStyle::caption), look);
        ASSERT_LT(smaller, caption) << "the two styles must set the line apart";
        EXPECT_NEAR(ink.width(), smaller, 1) << "in the caption it is " << caption << " wide";
        EXPECT_LE(ink.right(), int((view.width() - 12) * look.ratio)) << "the line runs into the inset";
        EXPECT_LT(line.bottom(), view.height() - 12);
    }
}

} // namespace
} // namespace tallyvane
