#include "Tallyvane/Kit/RoundedPanel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/PaintStrips.h"

namespace tallyvane {

namespace {

bool isWhole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

bool onWholeDevicePixels(const QPainter& painter, double borderWidth)
{
    const QTransform device = painter.deviceTransform();
    return device.type() <= QTransform::TxScale && device.m11() == device.m22() && isWhole(device.m11())
        && isWhole(device.dx()) && isWhole(device.dy()) && isWhole(borderWidth * device.m11());
}

} // namespace

RoundedPanel::RoundedPanel(Style style, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
{
}

void RoundedPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor fill = m_style.fill ? m_style.fill() : QColor();
    const QColor border = m_style.border ? m_style.border() : QColor();
    if (!m_keepImage) {
        // Only the part asked for: a child's redraw repaints the panel behind that child alone.
        paintPart(painter, event->rect() & rect(), fill, border);
        return;
    }
    m_cache.paint(painter, size(), { fill.rgba64(), border.rgba64() },
        [&](QPainter& target) { drawPanel(target, QRectF(rect()), fill, border); });
}

void RoundedPanel::paintPart(QPainter& painter, const QRect& area, const QColor& fill, const QColor& border) const
{
    // Between the rounded ends the panel is straight: there its rows are the fill and the border's
    // two sides, plain rectangles, where rasterising the whole outline again for each strip would
    // cost the panel's height once per strip. Only the rows of the rounded ends take the outline.
    // That holds where every edge lies on whole device pixels: elsewhere a rectangle's antialiased
    // edge and the outline's would not give the same pixels, and the outline paints it all.
    const int ends = int(std::ceil(m_style.radius)) + 1;
    const QRect straight = rect().adjusted(0, ends, 0, -ends) & area;
    if (straight.isEmpty() || !onWholeDevicePixels(painter, m_style.borderWidth)) {
        paintInStrips(painter, area, [&] { drawPanel(painter, QRectF(rect()), fill, border); });
        return;
    }
    // An end's rows are those of a short panel of the same width, which outlines far fewer rows.
    const int shortHeight = 2 * ends + 1;
    const QRect top(area.left(), area.top(), area.width(), straight.top() - area.top());
    const QRect bottom(area.left(), straight.bottom() + 1, area.width(), area.bottom() - straight.bottom());
    for (const auto& [end, shortPanel] : { std::pair(top, QRectF(0, 0, width(), shortHeight)),
             std::pair(bottom, QRectF(0, height() - shortHeight, width(), shortHeight)) }) {
        if (end.isEmpty())
            continue;
        painter.save();
        painter.setClipRect(end, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        paintInStrips(painter, end, [&] { drawPanel(painter, shortPanel, fill, border); });
        painter.restore();
    }
    paintInStrips(painter, straight, [&] { drawStraightRows(painter, straight, fill, border); });
}

void RoundedPanel::drawStraightRows(
    QPainter& painter, const QRect& rows, const QColor& fill, const QColor& border) const
{
    // Every edge here is on whole device pixels, so no edge needs antialiasing, and without it Qt
    // fills an opaque rectangle directly rather than rasterising it into spans.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF band(0, rows.top(), width(), rows.height());
    if (fill.isValid())
        painter.fillRect(band, fill);
    if (border.isValid()) {
        const double side = std::min(m_style.borderWidth, width() / 2.0);
        painter.fillRect(QRectF(band.left(), band.top(), side, band.height()), border);
        painter.fillRect(QRectF(band.right() - side, band.top(), side, band.height()), border);
    }
}

void RoundedPanel::drawPanel(QPainter& painter, const QRectF& bounds, const QColor& fill, const QColor& border) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, m_style.radius, m_style.radius);
    }
    if (border.isValid()) {
        // The border lies inside the edge: the ring between the edge and the border's inner line,
        // filled, which rasterises far faster than stroking the same line on a large panel.
        const double width = m_style.borderWidth;
        const double inner = std::max(m_style.radius - width, 0.0);
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(bounds, m_style.radius, m_style.radius);
        ring.addRoundedRect(bounds.adjusted(width, width, -width, -width), inner, inner);
        painter.setPen(Qt::NoPen);
        painter.setBrush(border);
        painter.drawPath(ring);
    }
}

QColor primaryAt(float opacity)
{
    QColor color = TextStyles::color(Tone::primary);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor secondaryAt(float opacity)
{
    QColor color = TextStyles::color(Tone::secondary);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace tallyvane
