/*
 * Lays out and paints one day of hourly values. DayChartGeometry::layout turns the content and a
 * plot size into plain shapes without needing a widget, and paintEvent asks for them anew at each
 * paint, so no geometry is stored that could go stale. Title, plot and hour labels are stacked by
 * the same font heights and spacing in sizeHint, plotRect and paintEvent, which have to change
 * together.
 */
#include "Tallyvane/Overview/Page/DayChart.h"

#include <algorithm>
#include <array>

#include <QPainter>
#include <QPainterPath>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {

constexpr double kDaySeconds = 86'400;
// Keeps the divisor in layout above zero: a day of zeros without a band has a top of 0, and 0 / 0
// is not a number.
constexpr double kMinimumTop = 1e-9;
constexpr int kChartSpacing = 4;

// Six hours after the start give 21,600 / 86,400 = 0.25. The result is not limited to 0 to 1, so a
// time outside the day lands outside the plot.
double dayFraction(Date time, Date start)
{
    return (time - start).count() / kDaySeconds;
}

// Needs at least one point, which both callers check first. Starting from the first value and not
// from 0 gives the true maximum of a series that is negative throughout.
double largestValue(const DayChartContent& content)
{
    double largest = content.series.front().second;
    for (const auto& point : content.series)
        largest = std::max(largest, point.second);
    return largest;
}

} // namespace

std::string DayChartContent::spokenLabel() const
{
    // The summary is tested too, as calling an empty std::function throws; without one, even a
    // filled series gets this text.
    if (series.empty() || !summary)
        return title + ": no readings yet";
    return summary(largestValue(*this));
}

// With a largest value of 40, a band up to 50 and no fixed top, the top is 50 * 1.1 = 55; in a
// plot 54 high the value 40 then stands at 54 - 54 * 40 / 55, about 14.7 from the upper edge.
DayChartGeometry DayChartGeometry::layout(const DayChartContent& content, double width, double height)
{
    DayChartGeometry geometry;
    // A fixed top ignores the data and the band; whatever exceeds it is held at the upper edge by
    // `y`.
    if (content.maxValue) {
        geometry.top = *content.maxValue;
    } else {
        const double points = content.series.empty() ? 1 : largestValue(content);
        // The band counts towards the top so that its upper edge stays in view on a day of low
        // values.
        const double band = content.band ? content.band->upper : 0;
        geometry.top = std::max(points, band) * 1.1;
    }
    geometry.top = std::max(geometry.top, kMinimumTop);
    const double top = geometry.top;
    const auto x = [&](Date time) { return width * dayFraction(time, content.start); };
    // Widget coordinates grow downwards, so 0 lies at `height` and the top value at 0.
    const auto y = [&](double value) { return height - height * std::min(value, top) / top; };

    if (content.band) {
        const double upper = y(content.band->upper);
        // At least 1 high, so a range whose ends are equal still shows as a thin strip.
        geometry.band = QRectF(0, upper, x(content.now), std::max(y(content.band->lower) - upper, 1.0));
    }
    if (content.style == DayChartContent::Style::bars) {
        // A bar stands 1 point in from its hour's start and is at least 2 points wide.
        const double barWidth = std::max(width / 24 - 2, 2.0);
        // In a plot 240 wide each hour has 10 and its bar 8, so the bar of the hour from 3 AM runs
        // from 31 to 39. A value of 0 gives a bar 1 high just below the plot, which the spare
        // pixel of paintEvent's clip lets through.
        for (const auto& [time, value] : content.series) {
            const double barTop = y(value);
            geometry.bars.emplace_back(x(time) + 1, barTop, barWidth, std::max(height - barTop, 1.0));
        }
    } else if (content.series.size() >= 2) {
        // A line needs two points to join: a lone hour draws no line.
        for (const auto& [time, value] : content.series)
            geometry.line.emplace_back(x(time + Seconds(1'800)), y(value));
    }
    geometry.nowX = x(content.now);
    return geometry;
}

DayChart::DayChart(DayChartContent content, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContent(m_content);
}

void DayChart::setContent(DayChartContent content)
{
    if (&content != &m_content)
        m_content = std::move(content);
    setAccessibleName(QString::fromStdString(m_content.spokenLabel()));
    // Holds the full height even where a layout would give less, since the plot does not shrink.
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

int DayChart::titleHeight() const
{
    return QFontMetrics(TextStyles::font(TextStyle::callout)).height();
}

int DayChart::labelsHeight() const
{
    return QFontMetrics(TextStyles::font(TextStyle::subheadline)).height();
}

QRect DayChart::plotRect() const
{
    return { 0, titleHeight() + kChartSpacing, width(), kPlotHeight };
}

// Two gaps, one above and one below the plot; paintEvent places the hour labels after the second.
QSize DayChart::sizeHint() const
{
    return { 240, titleHeight() + kPlotHeight + labelsHeight() + 2 * kChartSpacing };
}

void DayChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = TextStyles::color(Tone::secondary);
    const QColor primary = TextStyles::color(Tone::primary);
    const QFont callout = TextStyles::font(TextStyle::callout);
    const QFontMetrics metrics(callout);
    painter.setFont(callout);

    // Title row, with the legend at the right when there is a band.
    painter.setPen(secondary);
    painter.drawText(
        QRect(0, 0, width(), titleHeight()), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(m_content.title));
    if (m_content.band) {
        const QString legend = QStringLiteral("your usual range");
        const int textWidth = metrics.horizontalAdvance(legend);
        // Laid out from the right edge: in a width of 300 with a text 100 wide, the swatch runs
        // from 181 to 195, and a gap of 5 leads to the text at 200.
        const int swatchX = width() - textWidth - 5 - 14;
        QColor swatch = primary;
        swatch.setAlphaF(0.12F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(swatch);
        painter.drawRoundedRect(QRectF(swatchX, (titleHeight() - 8) / 2.0, 14, 8), 2, 2);
        painter.setPen(secondary);
        painter.drawText(
            QRect(width() - textWidth, 0, textWidth, titleHeight()), Qt::AlignLeft | Qt::AlignVCenter, legend);
    }

    const QRect plot = plotRect();
    const auto geometry = DayChartGeometry::layout(m_content, plot.width(), plot.height());
    // The shapes count from the plot's corner, the title and hour labels from the widget's; the
    // restore below ends both the shift and the clip before the labels are drawn.
    painter.save();
    painter.translate(plot.topLeft());
    // Half the line's width beyond the plot, so a line at 0 or at the top is not cut in half.
    painter.setClipRect(QRect(0, -1, plot.width(), plot.height() + 2));
    painter.setPen(Qt::NoPen);
    // Read without a null check, so the content must point to a colour that lives as long as the
    // chart.
    const QColor color = m_content.color->resolve();
    if (geometry.band) {
        QColor band = primary;
        band.setAlphaF(0.07F);
        painter.fillRect(*geometry.band, band);
    }
    painter.setBrush(color);
    for (const auto& bar : geometry.bars)
        painter.drawRoundedRect(bar, 1.5, 1.5);
    if (!geometry.line.empty()) {
        QPainterPath line(geometry.line.front());
        for (std::size_t i = 1; i < geometry.line.size(); ++i)
            line.lineTo(geometry.line[i]);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(line);
    }
    // Filled last, so the marker lies over the band, the bars and the line.
    QColor marker = primary;
    marker.setAlphaF(0.45F);
    painter.fillRect(QRectF(geometry.nowX, 0, 1, plot.height()), marker);
    painter.restore();

    // Hour labels in five equal columns: first leading, last trailing, the others centred.
    static const std::array<QString, 5> labels { QStringLiteral("12 AM"), QStringLiteral("6 AM"),
        QStringLiteral("12 PM"), QStringLiteral("6 PM"), QStringLiteral("12 AM") };
    painter.setFont(TextStyles::font(TextStyle::subheadline));
    painter.setPen(secondary);
    // QRect's bottom() is the last row of pixels inside the plot, so 1 is added to step below it.
    const int labelTop = plot.bottom() + 1 + kChartSpacing;
    const double column = width() / 5.0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Qt::Alignment alignment = i == 0 ? Qt::AlignLeft
            : i == labels.size() - 1           ? Qt::AlignRight
                                               : Qt::AlignHCenter;
        const QRectF cell(column * static_cast<double>(i), labelTop, column, labelsHeight());
        painter.drawText(cell, static_cast<int>(alignment | Qt::AlignVCenter), labels[i]);
    }
}

} // namespace tallyvane
