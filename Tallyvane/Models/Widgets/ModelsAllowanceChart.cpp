/*
 * Paints the allowance chart from ready geometry and turns pointer movement into a hovered time. A
 * new state or hover is stored and only schedules a repaint; the paint event then rebuilds the
 * geometry from the stored state, the hover and the current size, so nothing computed is kept
 * between paints. Mouse events pass through updateHover, which converts a position to a time, and
 * setHover, which stores it and tells the listener. The drawing helpers take a painter and leave
 * their pen and brush changes in it, so each step sets what it needs.
 */
#include "Tallyvane/Models/Widgets/ModelsAllowanceChart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    // Multiplies the alpha the colour already has instead of replacing it, so a half-transparent
    // colour at 0.5 ends at 0.25.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QPen linePen(const QColor& color, double width, QList<qreal> dashes = {})
{
    QPen pen(color, width);
    // Flat caps keep dashes at their exact length; square or round caps would add half a pen width
    // to both ends of each dash and narrow the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

// `lineHeight` is the label font's full line, so descenders ("p" of "cap") are never cut.
void gridLine(
    QPainter& painter, const ModelsMenuChart::GridLine& line, double width, double lineHeight, const QColor& primary)
{
    // The exact comparison of doubles holds because the grid values are the literals 50.0 and
    // 100.0, never computed.
    const bool cap = line.value == 100;
    // Dash lengths are in pen widths; the pen is one point wide.
    painter.setPen(cap ? linePen(withAlpha(primary, 0.3), 1, { 4, 3 }) : linePen(withAlpha(primary, 0.08), 1));
    painter.drawLine(QPointF(0, line.y), QPointF(width, line.y));
    painter.setPen(TextStyles::color(Tone::secondary));
    // The cap line lies only 8 points below the plot's top, too little room for a text line above
    // it, so its label hangs underneath while the 50% label stands on its line.
    const double top = cap ? line.y + 2 : line.y - lineHeight;
    painter.drawText(QRectF(2, top, width, lineHeight), Qt::AlignLeft | Qt::AlignTop,
        cap ? QStringLiteral("100% cap") : QStringLiteral("50%"));
}

void chartSeries(QPainter& painter, const ModelsMenuChart::Series& series, double top, double plotHeight)
{
    const QColor color = ModelWindowStyle::color(series.kind).resolve();
    // A line needs two points. An empty one comes from a provider without samples in view; even a
    // single sample gives two, its own and the one at now.
    if (series.line.size() > 1) {
        // One polyline, so the ends stop flat at the first reading and at the now line while the
        // corners between the runs stay square.
        painter.setPen(linePen(color, 1.8));
        painter.drawPolyline(series.line);
    }
    if (!series.forecast)
        return;
    const auto& forecast = *series.forecast;
    painter.setPen(Qt::NoPen);
    // The translucent band goes down first so that the dashed middle line stays clear on top of
    // it.
    painter.setBrush(withAlpha(color, 0.18));
    painter.drawPolygon(forecast.band);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(linePen(color, 1.5, { 2, 2 })); // 3 on, 3 off at width 1.5
    painter.drawLine(forecast.line);
    if (forecast.resetX) {
        painter.setPen(linePen(withAlpha(color, 0.5), 1));
        // The reset rule stops 4 points short of the plot at both ends, which sets it apart from
        // the full-height now and hover lines.
        painter.drawLine(QPointF(*forecast.resetX, top + 4), QPointF(*forecast.resetX, top + plotHeight - 4));
    }
    if (forecast.capDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemColor(SystemColor::orange));
        painter.drawEllipse(*forecast.capDot, 3.5, 3.5);
        // Clears the brush so that the orange fill does not carry over into shapes drawn later
        // with the same painter.
        painter.setBrush(Qt::NoBrush);
    }
}

} // namespace

QFont allowanceChartLabelFont(QFont::Weight weight)
{
    return PointFont::font(9, weight);
}

void paintAllowanceChart(QPainter& painter, const ModelsMenuChart::Content& content)
{
    const QColor primary = TextStyles::color(Tone::primary);
    const QFont small = allowanceChartLabelFont();
    const QFont smallBold = allowanceChartLabelFont(QFont::DemiBold);

    // The order below is back to front: forecast zone, grid, provider series, now line, hover
    // line, then labels. Moving the zone later would tint the lines, and among the series a later
    // provider covers an earlier one.
    painter.setRenderHint(QPainter::Antialiasing);
    if (content.forecastZone)
        painter.fillRect(*content.forecastZone, withAlpha(primary, 0.03));
    painter.setFont(small);
    const double labelLineHeight = QFontMetricsF(small).height();
    for (const auto& line : content.grid)
        gridLine(painter, line, content.size.width(), labelLineHeight, primary);
    for (const auto& series : content.series)
        chartSeries(painter, series, content.top, content.plotHeight);
    // On the right edge in the 24-hour chart: kept half a pen inside so it is not cut away.
    const double nowX = std::clamp(content.nowX, 0.5, std::max(0.5, content.size.width() - 0.5));
    painter.setPen(linePen(withAlpha(primary, 0.35), 1));
    const double bottom = content.top + content.plotHeight;
    painter.drawLine(QPointF(nowX, content.top), QPointF(nowX, bottom));
    if (content.hoverX) {
        painter.setPen(linePen(withAlpha(primary, 0.5), 1, { 2, 2 }));
        painter.drawLine(QPointF(*content.hoverX, content.top), QPointF(*content.hoverX, bottom));
    }
    const QColor secondary = TextStyles::color(Tone::secondary);
    for (const auto& label : content.labels) {
        const QFont& font = label.now ? smallBold : small;
        const QString text = QString::fromStdString(label.text);
        painter.setFont(font);
        painter.setPen(label.now ? primary : secondary);
        // Centred on the label's point, 8 below the plot; a label wider than the 12 points beside
        // an edge is moved in rather than cut off by the chart's edge.
        const double textWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
        // The inner max keeps the upper bound from falling below 0 when a text is wider than the
        // chart, since std::clamp is undefined with crossed bounds; such a label starts at the
        // left edge.
        const double left
            = std::clamp(label.centreX - textWidth / 2, 0.0, std::max(0.0, content.size.width() - textWidth));
        painter.drawText(QRectF(left, bottom + 1, textWidth, 14), Qt::AlignCenter, text);
    }
}

ModelsAllowanceChart::ModelsAllowanceChart(ModelTimeFormat format, QWidget* parent)
    : QWidget(parent)
    , m_format(std::move(format))
{
    setObjectName(QStringLiteral("allowanceChart"));
    // Without tracking, Qt sends move events only while a button is held, and plain hovering would
    // do nothing.
    setMouseTracking(true);
    setFixedHeight(int(ModelsMenuChart::kHeight) + kOverhang);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModelsAllowanceChart::setState(ModelsChartState state)
{
    // The state is replaced as a whole because its raw `shown` pointers stay valid only as long as
    // the `owner` that arrives with them.
    m_state = std::move(state);
    update();
}

void ModelsAllowanceChart::setHover(std::optional<Date> hover)
{
    // Stops repeated moves over the same time, and repeated clears, from repainting and calling
    // the listener again.
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
    // The listener runs last, so it already sees the new value if it asks hover().
    if (hoverChanged)
        hoverChanged(m_hover);
}

ModelsMenuChart::Content ModelsAllowanceChart::content() const
{
    // The overhang is taken off the frame's height and handed on as its top offset, so a widget
    // 136 high draws a 132-point frame starting at y = 4.
    const QSizeF frame(width(), height() - kOverhang);
    return ModelsMenuChart::build(m_state.shown, m_state.range, m_state.now, m_hover, frame, m_format, kOverhang);
}

QSize ModelsAllowanceChart::sizeHint() const
{
    return { MenuDropdown::contentWidth, int(ModelsMenuChart::kHeight) + kOverhang };
}

void ModelsAllowanceChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAllowanceChart(painter, content());
}

void ModelsAllowanceChart::updateHover(std::optional<double> pointerX)
{
    if (!pointerX) {
        setHover(std::nullopt);
        return;
    }
    // hoverTime divides by the width, so a widget without any width keeps its present hover.
    if (width() <= 0)
        return;
    // Uses the same range and `now` as content(), so the hover line is drawn back at the pointer's
    // own x. In a week chart 280 wide, x = 140 is 3.5 days after the start, or 12 hours from now.
    const auto span = ModelsMenuChart::chartWindow(m_state.range, m_state.now);
    setHover(ModelsMenuChart::hoverTime(*pointerX, span, width()));
}

void ModelsAllowanceChart::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position().x());
}

void ModelsAllowanceChart::leaveEvent(QEvent*)
{
    updateHover(std::nullopt);
}

} // namespace tallyvane
