/*
 * Paints stacked bands of bars into one image, pixel by pixel, and leaves axes, grid and read-out
 * to ChartView. setBands keeps the series here and passes the rest of the content on with ranges
 * measured from them. paintEvent records the pixel ratio it painted with, and readoutAt builds its
 * columns from that ratio, so the step named is the step drawn; until a first paint the widget's
 * own ratio serves.
 */
#include "Tallyvane/System/Page/CPUStackChart.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/PaintedPixelRatio.h"
#include "Tallyvane/System/Page/CPUStackColumns.h"
#include "Tallyvane/System/Page/PointerDevicePixel.h"

namespace tallyvane {

CPUStackChart::CPUStackChart(QWidget* parent)
    : ChartView(parent)
{
}

void CPUStackChart::setBands(ChartContent content)
{
    m_bands = std::move(content.series);
    double low = INFINITY, high = -INFINITY, top = 0;
    for (const auto& band : m_bands)
        for (const auto& point : band.points) {
            low = std::min(low, point.x);
            high = std::max(high, std::isfinite(point.x1) ? point.x1 : point.x);
            if (std::isfinite(point.y))
                top = std::max(top, point.y);
        }
    // Without points, low stays above high and the caller's xDomain is kept.
    if (low < high)
        content.xDomain = std::pair(low, high);
    // The scale ends on a labelled mark, so the stack never stands above the highest label.
    content.yDomain = ChartScale::automaticRange(0, top, true);
    ChartView::setContent(std::move(content));
}

std::optional<ChartReadout> CPUStackChart::readoutAt(double position) const
{
    // Over a drawn step, the read-out is asked about the middle of its span, which names that step
    // whichever side of the pointer its time lies; the rule stays under the pointer.
    if (!m_bands.empty()) {
        const CPUStackColumns columns(plotRect(), xRange(), m_paintedRatio.value_or(devicePixelRatioF()));
        const auto& points = m_bands.front().points;
        // The first band stands for them all: CPUStackContent::content gives every band one point
        // per step with the same x and x1.
        if (const auto step = columns.pointAt(points, position)) {
            auto readout = readoutAtValue((points[*step].x + points[*step].x1) / 2);
            if (readout)
                readout->x = *valueAt(position);
            return readout;
        }
    }
    return ChartView::readoutAt(position);
}

void CPUStackChart::mouseMoveEvent(QMouseEvent* event)
{
    if (const auto x = pointerDevicePixelX(*this, event->position().x())) {
        QMouseEvent exact(event->type(), QPointF(*x, event->position().y()), event->scenePosition(),
            event->globalPosition(), event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
        ChartView::mouseMoveEvent(&exact);
        return;
    }
    ChartView::mouseMoveEvent(event);
}

void CPUStackChart::paintEvent(QPaintEvent* event)
{
    const QRectF plot = plotRect();
    {
        // The inner scope ends this painter before ChartView::paintEvent runs, since a widget
        // takes one active painter at a time.
        QPainter painter(this);
        const double ratio = paintedPixelRatio(painter);
        // Filled on whole device pixels from the widget's own origin; the read-out asks the same
        // columns for the step under the pointer.
        m_paintedRatio = ratio;
        const CPUStackColumns columns(plot, xRange(), ratio);
        // Rounding outwards keeps partly covered edge pixels: at ratio 1.5, a plot from 5 to 105
        // takes rows 7 to 158.
        const QPoint origin(columns.first(), int(std::floor(plot.top() * ratio)));
        const QPoint end(columns.end(), int(std::ceil(plot.bottom() * ratio)));
        QImage image(end.x() - origin.x(), end.y() - origin.y(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const auto [yLow, yHigh] = yRange();
        const double yScale = plot.height() * ratio / (yHigh - yLow);
        const auto column = [&](int at) { return std::clamp(at - origin.x(), 0, image.width()); };
        // Rows count downwards, so a larger y gives a smaller row. A band's top and the next
        // band's base are the same value and round to the same row, leaving no seam or overlap; a
        // very thin band may round to no rows.
        const auto row = [&](double y) {
            const double at = std::lround(plot.bottom() * ratio - (y - yLow) * yScale);
            return std::clamp(int(at) - origin.y(), 0, image.height());
        };
        for (const auto& band : m_bands) {
            const QRgb pixel = (band.fixedColor.isValid() ? band.fixedColor : QColor(Qt::gray)).rgba();
            const QRgb premultiplied = qPremultiply(pixel);
            for (const auto& point : band.points) {
                if (!std::isfinite(point.y) || !std::isfinite(point.y0) || !std::isfinite(point.x1))
                    continue;
                const auto [first, last] = columns.span(point);
                const int left = column(first);
                const int right = column(last);
                const int upper = row(point.y);
                const int lower = row(point.y0);
                for (int y = upper; y < lower; ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    // Pixels are replaced, not blended, so where narrow steps share a column the
                    // later one wins and translucent colours do not build up.
                    std::fill(line + left, line + std::min(right, image.width()), premultiplied);
                }
            }
        }
        // With the ratio set, each image pixel lands on one device pixel without resampling.
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(origin) / ratio, image);
    }
    // Axes, grid and the read-out over the bands.
    ChartView::paintEvent(event);
}

} // namespace tallyvane
