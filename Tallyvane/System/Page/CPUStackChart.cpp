#include "Tallyvane/System/Page/CPUStackChart.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/PaintedPixelRatio.h"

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
    if (low < high)
        content.xDomain = std::pair(low, high);
    // The scale ends on a labelled mark, so the stack never stands above the highest label.
    content.yDomain = ChartScale::automaticRange(0, top, true);
    ChartView::setContent(std::move(content));
}

void CPUStackChart::paintEvent(QPaintEvent* event)
{
    const QRectF plot = plotRect();
    {
        QPainter painter(this);
        const double ratio = paintedPixelRatio(painter);
        // Filled on whole device pixels from the widget's own origin: a pixel shows the step whose
        // span holds the pixel's left edge, the x the pointer over that pixel reads, so the read-out
        // names the stack drawn under the pointer right up to a step's edge.
        const QPoint origin(int(std::floor(plot.left() * ratio)), int(std::floor(plot.top() * ratio)));
        const QPoint end(int(std::ceil(plot.right() * ratio)), int(std::ceil(plot.bottom() * ratio)));
        QImage image(end.x() - origin.x(), end.y() - origin.y(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const auto [xLow, xHigh] = xRange();
        const auto [yLow, yHigh] = yRange();
        const double xScale = plot.width() * ratio / (xHigh - xLow);
        const double yScale = plot.height() * ratio / (yHigh - yLow);
        const auto column = [&](double x) {
            const double edge = std::ceil(plot.left() * ratio + (x - xLow) * xScale);
            return std::clamp(int(edge) - origin.x(), 0, image.width());
        };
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
                const int left = column(point.x);
                const int right = std::max(left + 1, column(point.x1));
                const int upper = row(point.y);
                const int lower = row(point.y0);
                for (int y = upper; y < lower; ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    std::fill(line + left, line + std::min(right, image.width()), premultiplied);
                }
            }
        }
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(origin) / ratio, image);
    }
    // Axes, grid and the read-out over the bands.
    ChartView::paintEvent(event);
}

} // namespace tallyvane
