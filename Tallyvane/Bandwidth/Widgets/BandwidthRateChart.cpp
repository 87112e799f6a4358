#include "Tallyvane/Bandwidth/Widgets/BandwidthRateChart.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AreaFill.h"

namespace tallyvane {

namespace {

constexpr double kCaptionGap = 4;
// Between the caption's parts.
constexpr double kCaptionSpacing = 10;

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

void drawSeries(
    QPainter& painter, const std::vector<double>& x, const std::vector<double>& y, double base, const QColor& colour)
{
    // A lone point sits on the left edge with nothing to join: its area and line have no width,
    // and the caption names its rate as the period's peak.
    if (x.size() < 2)
        return;
    // The area is filled without antialiasing: its only slanted edge lies under the line, whose
    // width covers the steps.
    std::vector<QPointF> line;
    line.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        line.emplace_back(x[i], y[i]);
    fillAreaUnder(painter, line, base, withAlpha(colour, 0.22), false);
    // One stroke, so a spike ends in its round join and not in the corners of two pieces' caps.
    painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPolyline(line.data(), int(line.size()));
}

} // namespace

BandwidthRateChart::BandwidthRateChart(Calendar calendar, ClockText::HourCycle cycle, QWidget* parent)
    : QWidget(parent)
    , m_calendar(calendar)
    , m_cycle(cycle)
{
    setObjectName(QStringLiteral("rateChart"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(BandwidthMenu::kChartHeight + kCaptionGap + captionHeight())));
}

double BandwidthRateChart::captionHeight() const
{
    return QFontMetricsF(TextStyles::font(TextStyle::caption)).height();
}

QSize BandwidthRateChart::sizeHint() const
{
    return { 296, height() };
}

void BandwidthRateChart::setContent(std::vector<BandwidthMenu::Point> points, bool tenMinutes, RateText rateText)
{
    m_points = std::move(points);
    m_tenMinutes = tenMinutes;
    m_rateText = std::move(rateText);
    update();
}

std::string BandwidthRateChart::timeOfDay(Date time, bool withSeconds) const
{
    const auto local = m_calendar.local(time);
    return withSeconds ? ClockText::hourMinuteSecond(local, m_cycle) : ClockText::hourMinute(local, m_cycle);
}

BandwidthRateChart::Caption BandwidthRateChart::caption() const
{
    const auto rate = [this](double value) { return m_rateText ? m_rateText(value) : std::string(); };
    if (m_inspected && *m_inspected < m_points.size()) {
        const auto& point = m_points[*m_inspected];
        return { timeOfDay(point.time, m_tenMinutes), "\u2193 " + rate(point.down), "\u2191 " + rate(point.up), {} };
    }
    if (const auto peak = BandwidthMenu::peak(m_points)) {
        const auto& point = m_points[*peak];
        return { "Peak \u2193 " + rate(point.down) + " at " + timeOfDay(point.time, false), std::nullopt, std::nullopt,
            m_tenMinutes ? "last 10 min" : "15-min averages" };
    }
    return { "Waiting for traffic readings", std::nullopt, std::nullopt, {} };
}

void BandwidthRateChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = BandwidthMenu::kChartHeight;
    const auto primary = TextStyles::color(Tone::primary);
    const auto blue = MeterChartStyle::blue().resolve();
    const auto teal = MeterChartStyle::teal().resolve();

    const auto backdrop = withAlpha(primary, 0.03);
    m_background.paint(painter, QSize(width(), int(h)), { backdrop.rgba64() }, [&](QPainter& target) {
        target.setRenderHint(QPainter::Antialiasing);
        QPainterPath background;
        background.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
        target.fillPath(background, backdrop);
    });

    const auto shape = BandwidthMenu::geometry(m_points, w, h);
    drawSeries(painter, shape.x, shape.down, shape.base, blue);
    drawSeries(painter, shape.x, shape.up, shape.base, teal);
    painter.setPen(QPen(withAlpha(primary, 0.18), 1));
    painter.drawLine(QPointF(0, shape.base), QPointF(w, shape.base));
    if (m_inspected && *m_inspected < m_points.size()) {
        // Flat caps: square ones lengthen every dash by the pen's width, a point more at 2x.
        QPen dashed(withAlpha(primary, 0.5), 1, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({ 2, 2 });
        painter.setPen(dashed);
        const double x = shape.x[*m_inspected];
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    }

    // The caption: left part, then the inspected rates in their colours, the right part at the end.
    auto font = TextStyles::font(TextStyle::caption);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double baseline = h + kCaptionGap + metrics.ascent();
    const auto text = caption();
    const auto secondary = TextStyles::color(Tone::secondary);
    // Each part is placed by the width it is drawn with, so the last one ends inside the right edge.
    const auto advance
        = [&](const std::string& part) { return metrics.horizontalAdvance(QString::fromStdString(part)); };
    const auto draw = [&](double x, const std::string& part, const QColor& colour) {
        painter.setPen(colour);
        painter.drawText(QPointF(x, baseline), QString::fromStdString(part));
    };
    draw(0, text.left, secondary);
    const double leftEnd = advance(text.left) + kCaptionSpacing;
    // A point inside the edge: the smoothing of the last letter would touch it otherwise.
    const double end = w - 1;
    if (text.down && text.up) {
        const double upLeft = std::max(leftEnd + advance(*text.down) + kCaptionSpacing, end - advance(*text.up));
        draw(upLeft - kCaptionSpacing - advance(*text.down), *text.down, blue);
        draw(upLeft, *text.up, teal);
    } else if (!text.right.empty()) {
        draw(std::max(leftEnd, end - advance(text.right)), text.right, secondary);
    }
}

void BandwidthRateChart::mouseMoveEvent(QMouseEvent* event)
{
    // The caption under the chart is not part of it.
    const auto position = event->position();
    const auto index = position.y() <= BandwidthMenu::kChartHeight
        ? BandwidthMenu::inspectedIndex(position.x(), width(), m_points.size())
        : std::nullopt;
    if (index != m_inspected) {
        m_inspected = index;
        update();
    }
}

void BandwidthRateChart::leaveEvent(QEvent*)
{
    if (m_inspected) {
        m_inspected.reset();
        update();
    }
}

} // namespace tallyvane
