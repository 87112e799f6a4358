/*
 * Paints the usage history and reports where along the plot the pointer is. The inputs are stored
 * and a repaint requested; the geometry is worked out afresh from them and the current size, for
 * painting and for pointer moves alike, so both agree after a resize. The chart does not move its
 * own inspection rule: it reports a fraction to the callback, and the owner answers with
 * setInspection.
 */
#include "Tallyvane/Models/Cards/UsageHistoryChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Cards/CardText.h"
#include "Tallyvane/Models/Cards/ProviderVisuals.h"

namespace tallyvane {

namespace {

// Scales the colour's own alpha instead of replacing it: 0.5 with a factor of 0.1 gives 0.05.
QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

UsageHistoryChart::UsageHistoryChart(ModelTimeFormat format, QWidget* parent)
    : QWidget(parent)
    , m_format(std::move(format))
{
    setFixedHeight(158);
    // Without tracking, move events would arrive only while a mouse button is held.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageHistoryChart::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    update();
}

void UsageHistoryChart::setInspection(std::optional<double> inspection)
{
    m_inputs.inspection = inspection;
    update();
}

// Hides QWidget::layout, so a call on a chart yields this value and not a QLayout pointer.
UsageHistoryChartLayout UsageHistoryChart::layout() const
{
    return UsageHistoryChartLayout::make(m_inputs.graphData, m_inputs.range, m_inputs.shadeArea, m_inputs.now,
        m_inputs.inspection, QSizeF(size()), {}, m_format);
}

void UsageHistoryChart::paintEvent(QPaintEvent*)
{
    const auto marks = layout();
    const QRectF& plot = marks.plot;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(secondaryAt(0.18f), 0.5));
    // Six lines bound five equal bands; a plot 100 high gets one every 20.
    for (int i = 0; i <= 5; ++i) {
        const double y = plot.top() + plot.height() * i / 5;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    for (const auto& line : marks.series) {
        const QColor colour = providerKindColor(line.provider);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colour, 0.1f));
        // Filled before the steps are stroked, so the lines stay on top of their shading.
        for (const auto& area : line.areas)
            painter.drawPolygon(area.data(), int(area.size()));
        painter.setBrush(Qt::NoBrush);
        QPen solid(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QPen dashed = solid;
        dashed.setDashPattern({ 2, 2 }); // 4 on, 4 off at a 2-point pen
        for (const auto& step : line.steps) {
            painter.setPen(step.dashed ? dashed : solid);
            painter.drawPolyline(step.path.data(), int(step.path.size()));
        }
        if (line.marker) {
            // The dot is 3.8 across and centred on the point; the ring drawn below lies 0.8
            // further out on each side, so 5.4 across.
            const QRectF dot(*line.marker - QPointF(1.9, 1.9), QSizeF(3.8, 3.8));
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(dot);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(primaryAt(0.16f), 0.75));
            painter.drawEllipse(dot.adjusted(-0.8, -0.8, 0.8, 0.8));
        }
    }

    if (marks.inspectionX) {
        QPen rule(TextStyles::color(Tone::secondary), 1, Qt::CustomDashLine, Qt::FlatCap);
        rule.setDashPattern({ 3, 3 });
        painter.setPen(rule);
        painter.drawLine(QPointF(*marks.inspectionX, plot.top()), QPointF(*marks.inspectionX, plot.bottom()));
    }

    QFont font = CardText::sizedFont(10, QFont::Medium);
    painter.setFont(font);
    const QColor axisLabelColor = TextStyles::color(Tone::secondary);
    painter.setPen(axisLabelColor);
    // Kept at 1 or more, so a narrow left margin cannot give the text a negative width.
    const double labelWidth = std::max(plot.left() - 8, 1.0);
    for (const auto& label : marks.valueLabels)
        painter.drawText(QRectF(0, label.position - 7, labelWidth, 14), Qt::AlignLeft | Qt::AlignVCenter,
            CardText::qtext(label.text));
    // Centred under their times, but never cut by the chart's edges ("Now" at the right end).
    const QFontMetricsF metrics(font);
    for (const auto& label : marks.timeLabels) {
        const QString text = CardText::qtext(label.text);
        const double textWidth = metrics.horizontalAdvance(text) + 2;
        // In a chart 300 wide, a text of 30 centred at 295 would start at 280 and is moved back to
        // 270. The inner max keeps the upper bound from falling below 0 when the text is wider
        // than the chart, which std::clamp does not allow.
        const double left = std::clamp(label.position - textWidth / 2, 0.0, std::max(width() - textWidth, 0.0));
        painter.drawText(QRectF(left, plot.bottom() + 5, textWidth, 14), Qt::AlignCenter, text);
    }
}

void UsageHistoryChart::mouseMoveEvent(QMouseEvent* event)
{
    if (m_onInspect)
        m_onInspect(layout().fractionAt(event->position().x()));
}

void UsageHistoryChart::leaveEvent(QEvent*)
{
    // An empty value, unlike a fraction of 0, says that nothing is being pointed at.
    if (m_onInspect)
        m_onInspect(std::nullopt);
}

} // namespace tallyvane
