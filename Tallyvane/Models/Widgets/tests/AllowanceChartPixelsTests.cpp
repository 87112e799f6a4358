// The dropdown allowance chart's labels as drawn, light and dark, at 1x and 2x.
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Models/Widgets/ModelsAllowanceChart.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

// The "100% cap" label under the cap line keeps its descender: ink reaches below its baseline.
TEST(AllowanceChartPixels, CapLabelKeepsItsDescender)
{
    ModelsMenuChart::Content content;
    content.size = QSizeF(300, 120);
    content.plotHeight = 100;
    content.nowX = 280;
    content.grid = { { 100, 10 } };
    QFont small = TextStyles::font(TextStyle::caption);
    small.setPointSizeF(9);
    const QFontMetricsF metrics(small);
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        QImage image(QSize(300, 120) * look.ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(look.ratio);
        const QColor paper = background(look.appearance);
        image.fill(paper);
        {
            QPainter painter(&image);
            paintAllowanceChart(painter, content, false);
        }
        keep(image, "allowance-cap " + look.name());
        // The label starts 2 points under the line; its baseline lies an ascent lower.
        const double baseline = 10 + 2 + metrics.ascent();
        const QRect label(QPoint(0, int(12 * look.ratio)), QPoint(int(80 * look.ratio), int(50 * look.ratio)));
        const QRect ink = inkBounds(image, label, paper, 40);
        ASSERT_FALSE(ink.isEmpty()) << look.name();
        EXPECT_GE(ink.bottom() + 1, (baseline + metrics.descent() * 0.6) * look.ratio) << look.name();
    }
}

} // namespace
} // namespace tallyvane
