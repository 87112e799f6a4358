#include "Tallyvane/Charts/ChartView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/ChartRunPainter.h"
#include "Tallyvane/Charts/ChartSampling.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {

constexpr qreal kTopMargin = 8;
constexpr qreal kRightMargin = 12;
constexpr int kTimeMarks = 4;
constexpr int kValueMarks = 5;

QColor seriesColor(const ChartSeries& series)
{
    if (series.fixedColor.isValid())
        return series.fixedColor;
    const NamedColor* named = MeterChartStyle::byKey(series.colorKey);
    return named ? named->resolve() : MeterChartStyle::blue().resolve();
}

QColor gridColor()
{
    QColor color = TextStyles::color(Tone::primary);
    color.setAlphaF(0.12f);
    return color;
}

void paintSymbol(QPainter& painter, QPointF centre, const ChartSeries& series)
{
    const double r = series.symbolRadius;
    switch (series.symbol) {
    case ChartSymbol::circle:
        painter.drawEllipse(centre, r, r);
        break;
    case ChartSymbol::square:
        painter.drawRect(QRectF(centre.x() - r * 0.9, centre.y() - r * 0.9, r * 1.8, r * 1.8));
        break;
    case ChartSymbol::diamond:
        painter.drawPolygon(QPolygonF({ centre + QPointF(0, -r * 1.2), centre + QPointF(r * 1.2, 0),
            centre + QPointF(0, r * 1.2), centre + QPointF(-r * 1.2, 0) }));
        break;
    case ChartSymbol::triangle:
        painter.drawPolygon(QPolygonF({ centre + QPointF(0, -r * 1.2), centre + QPointF(r * 1.1, r * 0.8),
            centre + QPointF(-r * 1.1, r * 0.8) }));
        break;
    }
}

} // namespace

ChartView::ChartView(QWidget* parent)
    : QWidget(parent)
    , m_calendar(Calendar::current())
    , m_hourCycle(ClockText::localeHourCycle())
{
    setMouseTracking(true);
    setMinimumHeight(120);
}

void ChartView::setContent(ChartContent content)
{
    m_content = std::move(content);
    computeRanges();
    update();
}

void ChartView::setCalendar(const Calendar& calendar)
{
    m_calendar = calendar;
    update();
}

void ChartView::setHourCycle(ClockText::HourCycle cycle)
{
    m_hourCycle = cycle;
    update();
}

void ChartView::computeRanges()
{
    double xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
    bool fillsToBase = false;
    for (const auto& series : m_content.series) {
        fillsToBase = fillsToBase || series.mark == ChartMark::area || series.mark == ChartMark::bar;
        for (const auto& point : series.points) {
            for (double x : { point.x, point.x1 })
                if (std::isfinite(x)) {
                    xLow = std::min(xLow, x);
                    xHigh = std::max(xHigh, x);
                }
            if (std::isfinite(point.y)) {
                yLow = std::min(yLow, point.y);
                yHigh = std::max(yHigh, point.y);
            }
            if (series.mark != ChartMark::line && series.mark != ChartMark::point && series.mark != ChartMark::rule
                && std::isfinite(point.y0)) {
                yLow = std::min(yLow, point.y0);
                yHigh = std::max(yHigh, point.y0);
            }
        }
    }
    m_xRange = m_content.xDomain.value_or(xLow <= xHigh ? std::pair(xLow, xHigh) : std::pair(0.0, 1.0));
    if (m_xRange.second <= m_xRange.first)
        m_xRange = { m_xRange.first - 1, m_xRange.first + 1 };
    m_yRange = m_content.yDomain.value_or(ChartScale::paddedRange(yLow, yHigh, fillsToBase || yLow >= 0));
    if (!(m_yRange.second > m_yRange.first))
        m_yRange = ChartScale::paddedRange(m_yRange.first, m_yRange.first, false);
}

std::string ChartView::valueText(double value) const
{
    if (!std::isfinite(value))
        return "\u2014";
    if (m_content.valueText)
        return m_content.valueText(value);
    const double magnitude = std::abs(value);
    return magnitude >= 100 || magnitude == std::round(magnitude) ? fmt::format("{:.0f}", value)
                                                                  : fmt::format("{:.1f}", value);
}

std::string ChartView::xText(double x) const
{
    if (m_content.xAxis == ChartAxis::value)
        return valueText(x);
    const auto local = m_calendar.local(dateFromUnixSeconds(x));
    return ClockText::monthDay(local) + ", " + ClockText::hourMinute(local, m_hourCycle);
}

std::optional<double> ChartView::valueAt(double position) const
{
    const QRectF plot = plotRect();
    if (!(plot.width() > 0))
        return std::nullopt;
    return m_xRange.first + (position - plot.left()) / plot.width() * (m_xRange.second - m_xRange.first);
}

QRectF ChartView::plotRect() const
{
    const QFontMetricsF axisMetrics(TextStyles::font(TextStyle::caption2));
    qreal left = 0;
    for (const auto& [tick, text] : yTickLabels())
        left = std::max(left, axisMetrics.horizontalAdvance(QString::fromStdString(text)));
    left += 8;
    if (!m_content.yAxisLabel.empty())
        left += QFontMetricsF(TextStyles::font(TextStyle::caption)).height() + 4;
    const qreal lines = m_content.xAxis == ChartAxis::time && !m_content.xTicks ? 2 : 1;
    const qreal bottom = axisMetrics.height() * lines + 1 * (lines - 1) + 8;
    return QRectF(left, kTopMargin, std::max<qreal>(width() - left - kRightMargin, 1),
        std::max<qreal>(height() - kTopMargin - bottom, 1));
}

double ChartView::mapX(double x, const QRectF& plot) const
{
    return plot.left() + (x - m_xRange.first) / (m_xRange.second - m_xRange.first) * plot.width();
}

double ChartView::mapY(double y, const QRectF& plot) const
{
    return plot.bottom() - (y - m_yRange.first) / (m_yRange.second - m_yRange.first) * plot.height();
}

std::vector<std::pair<double, std::string>> ChartView::yTickLabels() const
{
    if (m_content.yTicks)
        return *m_content.yTicks;
    std::vector<std::pair<double, std::string>> ticks;
    for (double tick : ChartScale::valueTicks(m_yRange.first, m_yRange.second, kValueMarks))
        ticks.emplace_back(tick, valueText(tick));
    return ticks;
}

std::vector<double> ChartView::xTicks() const
{
    if (m_content.xTicks) {
        std::vector<double> ticks;
        for (const auto& tick : *m_content.xTicks)
            ticks.push_back(tick.first);
        return ticks;
    }
    return m_content.xAxis == ChartAxis::time
        ? ChartScale::timeTicks(m_xRange.first, m_xRange.second, m_calendar, kTimeMarks)
        : ChartScale::valueTicks(m_xRange.first, m_xRange.second, kTimeMarks);
}

std::vector<std::pair<std::string, std::string>> ChartView::xTickLabels() const
{
    std::vector<std::pair<std::string, std::string>> labels;
    if (m_content.xTicks) {
        for (const auto& tick : *m_content.xTicks)
            labels.emplace_back(tick.second, std::string());
        return labels;
    }
    for (double tick : xTicks()) {
        if (m_content.xAxis == ChartAxis::time) {
            const auto local = m_calendar.local(dateFromUnixSeconds(tick));
            labels.emplace_back(ClockText::monthDay(local), ClockText::hourMinute(local, m_hourCycle));
        } else {
            labels.emplace_back(valueText(tick), std::string());
        }
    }
    return labels;
}

std::optional<ChartReadout> ChartView::readoutAt(double position) const
{
    const QRectF plot = plotRect();
    if (position < plot.left() || position > plot.right())
        return std::nullopt;
    const double x = m_xRange.first + (position - plot.left()) / plot.width() * (m_xRange.second - m_xRange.first);
    if (m_content.readout)
        return m_content.readout(x);
    std::optional<ChartReadout> readout;
    for (const auto& series : m_content.series) {
        if (series.mark == ChartMark::rule)
            continue;
        const auto index = ChartSampling::nearestIndex(series.points, x);
        if (!index)
            continue;
        const ChartPoint& point = series.points[*index];
        if (!readout) {
            readout = ChartReadout { point.x, xText(point.x), {} };
        }
        const std::string value = valueText(point.y);
        readout->lines.push_back(series.name.empty() ? value : series.name + ": " + value);
    }
    return readout;
}

std::optional<ChartReadout> ChartView::currentReadout() const
{
    return m_hoverPosition ? readoutAt(*m_hoverPosition) : std::nullopt;
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    paintAxes(painter, plot);
    painter.save();
    painter.setClipRect(plot.adjusted(-4, -4, 4, 4));
    for (const auto& series : m_content.series)
        paintSeries(painter, plot, series);
    painter.restore();
    paintNotes(painter, plot);
    if (const auto readout = currentReadout())
        paintReadout(painter, plot, *readout);
}

void ChartView::paintAxes(QPainter& painter, const QRectF& plot) const
{
    const QColor grid = gridColor();
    const QColor label = systemColor(SystemColor::secondaryLabel);
    const QFont axisFont = TextStyles::font(TextStyle::caption2);
    const QFontMetricsF metrics(axisFont);
    painter.setFont(axisFont);

    for (const auto& [tick, tickText] : yTickLabels()) {
        const double y = mapY(tick, plot);
        if (!m_content.yTicks) {
            painter.setPen(QPen(grid, 1));
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        painter.setPen(label);
        const QString text = QString::fromStdString(tickText);
        painter.drawText(QRectF(0, y - metrics.height() / 2, plot.left() - 6, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, text);
    }
    const auto ticks = xTicks();
    const auto labels = xTickLabels();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double x = mapX(ticks[i], plot);
        if (!m_content.xTicks || m_content.xTickLines) {
            painter.setPen(QPen(grid, 1));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom() + 3));
        }
        painter.setPen(label);
        // Marks are drawn at their ideal size, never cut: the text may reach past its neighbours.
        const QRectF first(x - 60, plot.bottom() + 4, 120, metrics.height());
        painter.drawText(first, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(labels[i].first));
        if (!labels[i].second.empty())
            painter.drawText(first.translated(0, metrics.height() + 1), Qt::AlignHCenter | Qt::AlignTop,
                QString::fromStdString(labels[i].second));
    }
    if (!m_content.yAxisLabel.empty()) {
        painter.save();
        painter.setFont(TextStyles::font(TextStyle::caption));
        painter.setPen(label);
        painter.translate(0, plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), QFontMetricsF(painter.font()).height()),
            Qt::AlignCenter, QString::fromStdString(m_content.yAxisLabel));
        painter.restore();
    }
}

void ChartView::paintSeries(QPainter& painter, const QRectF& plot, const ChartSeries& series) const
{
    const QColor color = seriesColor(series);
    QPen pen(color, series.lineWidth, series.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    if (!series.dashPattern.empty() && series.lineWidth > 0) {
        // Qt measures dashes in pen widths.
        QList<qreal> dashes;
        for (const double length : series.dashPattern)
            dashes.append(length / series.lineWidth);
        pen.setDashPattern(dashes);
    }
    switch (series.mark) {
    case ChartMark::line:
    case ChartMark::area: {
        const int columns = int(std::ceil(plot.width() * devicePixelRatioF()));
        const auto points = ChartSampling::decimated(series.points, m_xRange.first, m_xRange.second, columns);
        const bool dense = points.size() > std::size_t(columns);
        QColor fill = color;
        fill.setAlphaF(0.18f);
        QPolygonF run;
        QPolygonF base;
        const auto flush = [&] {
            ChartRunPainter::paint(painter, run, base, pen, fill, dense);
            run.clear();
            base.clear();
        };
        for (const auto& point : points) {
            if (!std::isfinite(point.y)) {
                flush();
                continue;
            }
            const double x = mapX(point.x, plot);
            run << QPointF(x, mapY(point.y, plot));
            if (series.mark == ChartMark::area)
                base << QPointF(x, mapY(std::isfinite(point.y0) ? point.y0 : 0, plot));
        }
        flush();
        break;
    }
    case ChartMark::bar: {
        double spacing = INFINITY;
        for (std::size_t i = 1; i < series.points.size(); ++i)
            spacing = std::min(spacing, series.points[i].x - series.points[i - 1].x);
        const double slot = std::isfinite(spacing) && spacing > 0
            ? spacing / (m_xRange.second - m_xRange.first) * plot.width()
            : plot.width() / 8;
        const double barWidth = std::max(1.0, slot * 0.8);
        // Bars are upright rectangles: filled on whole pixels, without antialiasing, they take the
        // raster engine's span fill, several times cheaper than an antialiased path each.
        const auto pixel = [](double value) { return int(std::lround(std::clamp(value, -1e6, 1e6))); };
        for (const auto& point : series.points) {
            if (!std::isfinite(point.y))
                continue;
            const double left = std::isfinite(point.x1) ? mapX(point.x, plot) : mapX(point.x, plot) - barWidth / 2;
            const double right = std::isfinite(point.x1) ? mapX(point.x1, plot) : left + barWidth;
            const double top = mapY(point.y, plot);
            const double bottom = mapY(std::isfinite(point.y0) ? point.y0 : 0, plot);
            const int x0 = pixel(left);
            const int y0 = pixel(std::min(top, bottom));
            painter.fillRect(
                QRect(x0, y0, std::max(1, pixel(right) - x0), std::max(1, pixel(std::max(top, bottom)) - y0)), color);
        }
        break;
    }
    case ChartMark::rectangle: {
        QColor fill = color;
        fill.setAlphaF(0.25f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        for (const auto& point : series.points) {
            if (!std::isfinite(point.y) || !std::isfinite(point.x1))
                continue;
            painter.drawRect(QRectF(
                QPointF(mapX(point.x, plot), mapY(point.y, plot)), QPointF(mapX(point.x1, plot), mapY(point.y0, plot)))
                                 .normalized());
        }
        break;
    }
    case ChartMark::rule:
        painter.setPen(pen);
        for (const auto& point : series.points) {
            if (std::isnan(point.x) && std::isfinite(point.y))
                painter.drawLine(QPointF(plot.left(), mapY(point.y, plot)), QPointF(plot.right(), mapY(point.y, plot)));
            else if (std::isnan(point.y) && std::isfinite(point.x))
                painter.drawLine(QPointF(mapX(point.x, plot), plot.top()), QPointF(mapX(point.x, plot), plot.bottom()));
        }
        break;
    case ChartMark::point:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const auto& point : series.points)
            if (std::isfinite(point.y))
                paintSymbol(painter, QPointF(mapX(point.x, plot), mapY(point.y, plot)), series);
        break;
    }
}

void ChartView::paintNotes(QPainter& painter, const QRectF& plot) const
{
    for (const auto& note : m_content.notes) {
        QFont font = TextStyles::font(TextStyle::caption2);
        font.setBold(note.bold);
        painter.setFont(font);
        const NamedColor* named = note.colorKey.empty() ? nullptr : MeterChartStyle::byKey(note.colorKey);
        painter.setPen(named ? named->resolve() : systemColor(SystemColor::secondaryLabel));
        const QFontMetricsF metrics(font);
        const QString text = QString::fromStdString(note.text);
        const double width = metrics.horizontalAdvance(text) + 2;
        const double x = mapX(note.x, plot);
        const double y = mapY(note.y, plot);
        QRectF box;
        switch (note.placement) {
        case ChartNote::Placement::above:
            box = QRectF(x - width / 2, y - metrics.height() - 2, width, metrics.height());
            break;
        case ChartNote::Placement::below:
            box = QRectF(x - width / 2, y + 2, width, metrics.height());
            break;
        case ChartNote::Placement::trailing:
            box = QRectF(x + 3, y - metrics.height() / 2, width, metrics.height());
            break;
        }
        // A note near an edge moves inside the plot rather than being cut.
        box.moveLeft(std::clamp(box.left(), plot.left(), std::max(plot.left(), plot.right() - box.width())));
        box.moveTop(std::clamp(box.top(), plot.top(), std::max(plot.top(), plot.bottom() - box.height())));
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

void ChartView::paintReadout(QPainter& painter, const QRectF& plot, const ChartReadout& readout) const
{
    const double x = mapX(readout.x, plot);
    painter.setPen(QPen(systemColor(SystemColor::secondaryLabel), 1));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    const QFont font = TextStyles::font(TextStyle::caption);
    const QFontMetricsF metrics(font);
    QStringList lines { QString::fromStdString(readout.title) };
    for (const auto& line : readout.lines)
        lines << QString::fromStdString(line);
    qreal boxWidth = 0;
    for (const auto& line : lines)
        boxWidth = std::max(boxWidth, metrics.horizontalAdvance(line));
    boxWidth += 12;
    const qreal boxHeight = metrics.height() * lines.size() + 8;
    qreal left = x + 8;
    if (left + boxWidth > plot.right())
        left = x - 8 - boxWidth;
    const QRectF box(std::max(left, plot.left()), plot.top(), boxWidth, boxHeight);
    painter.setPen(QPen(gridColor(), 1));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawRoundedRect(box, 5, 5);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::ToolTipText));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(box.left() + 6, box.top() + 4 + metrics.ascent() + i * metrics.height()), lines[i]);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    m_hoverPosition = event->position().x();
    update();
    emit readoutChanged();
}

void ChartView::leaveEvent(QEvent*)
{
    m_hoverPosition.reset();
    update();
    emit readoutChanged();
}

void ChartView::changeEvent(QEvent* event)
{
    // A new palette may switch light and dark: every colour is resolved again on the next paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace tallyvane
