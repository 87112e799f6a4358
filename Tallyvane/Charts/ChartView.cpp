/*
 * Paints a chart into a cached image, lays the read-out rule over it, and answers where marks lie
 * for assistive technology. New content goes through setContent, which works out the axis ranges
 * before anything is mapped; plotRect, mapX and mapY then turn data into widget positions from
 * those ranges. paintEvent redraws axes, series and notes when the image is stale or its size or
 * pixel ratio has changed, so moving the pointer costs a copy and one rule. Mouse events store a
 * pressed data value or a hover position, from which currentReadout asks the content for its
 * read-out.
 */
#include "Tallyvane/Charts/ChartView.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "MeterCore/NumberText.h"
#include "Tallyvane/Charts/ChartAccessible.h"
#include "Tallyvane/Charts/ChartColumnFill.h"
#include "Tallyvane/Charts/ChartRunPainter.h"
#include "Tallyvane/Charts/ChartSampling.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/PaintedPixelRatio.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {

// The least room above the plot; plotRect raises it when a note stands at or above the top of the
// value range.
constexpr qreal kTopMargin = 8;
constexpr qreal kRightMargin = 12;
// The mark count for both kinds of automatic x axis. xTicks and xTickLabels must pass the same
// one, since the label format is chosen from the step this count leads to.
constexpr int kTimeMarks = 4;

// Text tones are tried before the chart palette, and a key found in neither gives blue, so a
// series is drawn in some colour whatever its key.
QColor keyedColor(const std::string& key)
{
    if (key == "primary")
        return TextStyles::color(Tone::primary);
    if (key == "secondary")
        return TextStyles::color(Tone::secondary);
    if (key == "secondaryLabel")
        return systemColor(SystemColor::secondaryLabel);
    const NamedColor* named = MeterChartStyle::byKey(key);
    return named ? named->resolve() : MeterChartStyle::blue().resolve();
}

// A valid fixed colour wins over the key. The series opacity scales the colour's own alpha rather
// than replacing it: alpha 0.5 at opacity 0.5 gives 0.25.
QColor seriesColor(const ChartSeries& series)
{
    QColor color = series.fixedColor.isValid() ? series.fixedColor : keyedColor(series.colorKey);
    color.setAlphaF(float(color.alphaF() * std::clamp(series.opacity, 0.0, 1.0)));
    return color;
}

// An area's or rectangle's fill: the series colour at its fill opacity over the colour's own, or at
// the mark's `standard` opacity.
QColor fillColor(const ChartSeries& series, QColor color, double standard)
{
    color.setAlphaF(float(series.fillOpacity ? color.alphaF() * *series.fillOpacity : standard));
    return color;
}

QFont noteFont(const ChartNote& note)
{
    QFont font = TextStyles::font(note.style);
    font.setWeight(note.weight);
    return font;
}

QColor gridColor(const ChartGridStyle& style)
{
    QColor color = TextStyles::color(style.tone);
    color.setAlphaF(float(color.alphaF() * style.opacity));
    return color;
}

// Whole-pixel rectangles filled without antialiasing take the raster engine's span fill; kept to
// ChartColumnFill's band height, none is handed to Qt's thread pool.
void fillPixelRectangles(QPainter& painter, const QVector<QRect>& rectangles, const QColor& color)
{
    for (const QRect& rect : rectangles)
        painter.fillRect(rect, color);
}

// Rounds to the nearest whole number, halves away from zero. The clamp comes first because a value
// far outside the axis range can map beyond what an int holds.
int pixel(double value)
{
    return int(std::lround(std::clamp(value, -1e6, 1e6)));
}

// The on and off lengths of a dashed pen in whole points, from its pattern in pen widths; none for
// a solid pen.
std::vector<int> dashLengths(const QPen& pen)
{
    // For example, a series pattern of 6 and 3 at line width 2 reaches the pen as 3 and 1.5, and
    // the unit of 2 here turns it back into 6 and 3. No length falls below 1, so the loop in
    // paintRule moves forward at each dash.
    std::vector<int> lengths;
    if (pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen)
        return lengths;
    const double unit = std::max(pen.widthF(), 1.0);
    for (const qreal length : pen.dashPattern())
        lengths.push_back(std::max(1, pixel(length * unit)));
    // paintRule reads the lengths as on and off pairs, taking `index + 1` without a check, so
    // their number has to be even.
    if (lengths.size() % 2)
        lengths.push_back(lengths.back());
    return lengths;
}

// A straight rule across the plot as whole-pixel pieces: an antialiased line the height of a chart
// is one tall fill that Qt blends on its thread pool, and whole pixels keep a dash its length. The
// rule runs at `at` (x when upright, y when level) from `from` to `to`. A rule thinner than a pixel
// is drawn one pixel wide and as much fainter; a dashed one keeps the pen's pattern.
void paintRule(QPainter& painter, Qt::Orientation orientation, double at, double from, double to, const QPen& pen)
{
    const double width = std::max(pen.widthF(), 0.0);
    // A width of 0.5 gives one pixel at half the pen's alpha. Below a quarter of a pixel the
    // fading stops at 0.25, so even a pen of width 0 leaves a visible rule.
    const int thickness = std::max(1, pixel(width));
    QColor color = pen.color();
    if (width < 1)
        color.setAlphaF(float(color.alphaF() * std::max(width, 0.25)));
    // Centres the thickness on `at`: a rule 3 thick at 100 starts at pixel(98.5) = 99 and covers
    // 99, 100 and 101.
    const int across = pixel(at - thickness / 2.0);
    const int first = pixel(from);
    const int last = pixel(to);
    const auto piece = [&](int start, int length) {
        return orientation == Qt::Vertical ? QRect(across, start, thickness, length)
                                           : QRect(start, across, length, thickness);
    };
    QVector<QRect> pieces;
    const auto dashes = dashLengths(pen);
    if (dashes.empty()) {
        // Just the upright solid rule is tall enough to need cutting into bands; a level one is as
        // low as its thickness, so one piece will do.
        if (orientation == Qt::Vertical)
            ChartColumnFill::appendBands(pieces, piece(first, last - first));
        else
            pieces << piece(first, last - first);
    } else {
        // With lengths 6 and 3 from 0 to 20 the pieces are 0–6, 9–15 and 18–20, the last cut short
        // at the end. The position moves on by the current pair before the loop header steps to
        // the next one.
        std::size_t index = 0;
        for (int position = first; position < last; index = (index + 2) % dashes.size()) {
            pieces << piece(position, std::min(dashes[index], last - position));
            position += dashes[index] + dashes[index + 1];
        }
    }
    fillPixelRectangles(painter, pieces, color);
}

void paintUprightRule(QPainter& painter, double x, double top, double bottom, const QPen& pen)
{
    paintRule(painter, Qt::Vertical, x, top, bottom, pen);
}

// The proportions here must agree with unitArea in ChartSymbolSize.cpp, which turns an area into a
// radius: a square of side 1.8r, a diamond with diagonals of 2.4r, a triangle 2.2r wide and 2r
// high. No shape reaches further than 1.2r from the centre along either axis, and the point mark
// sizes its image by that.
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
    case ChartSymbol::cross: {
        // Two diagonal bars filled as one shape, reaching the corners of the diamond's box.
        const double half = r * 0.3;
        // After the 45° turn a bar's outermost corner lies (arm + half) / √2 from the centre along
        // an axis. Taking `half` off the length here makes that exactly 1.2r.
        const double arm = r * 1.2 * std::sqrt(2.0) - half;
        QPainterPath path;
        // The bars overlap in the middle. Under the default odd-even rule that square would be
        // counted twice and left hollow.
        path.setFillRule(Qt::WindingFill);
        for (const double turn : { 45.0, -45.0 }) {
            QTransform placed;
            placed.translate(centre.x(), centre.y());
            placed.rotate(turn);
            path.addPolygon(placed.map(QPolygonF(QRectF(-arm, -half, 2 * arm, 2 * half))));
        }
        painter.drawPath(path);
        break;
    }
    }
}

} // namespace

ChartView::ChartView(QWidget* parent)
    : QWidget(parent)
    , m_calendar(Calendar::current())
    , m_hourCycle(ClockText::localeHourCycle())
{
    // Without tracking, Qt sends move events just while a button is held, and a hover read-out
    // would not follow the pointer.
    setMouseTracking(true);
    setMinimumHeight(120);
    ChartAccessible::install();
    // A named rule comes and goes with the read-out, so assistive technology is told to look again.
    connect(this, &ChartView::readoutChanged, this, [this] {
        if (!m_content.readoutRuleName.empty() && QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
    });
}

void ChartView::setContent(ChartContent content)
{
    // Compared before the move below, while both the old and the new content can still be read.
    // Losing all marks counts as a change as much as gaining some.
    const bool marksChanged = !m_content.markElements.empty() || !content.markElements.empty()
        || m_content.markSource.count > 0 || content.markSource.count > 0;
    m_content = std::move(content);
    // Ranges come before the repaint because the mapping, the tick labels and so the plot's left
    // edge are worked out from them. The pressed value and the hover position are kept, so the new
    // content is asked about the same place.
    computeRanges();
    invalidateLayers();
    if (marksChanged && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

// Counts the read-out's rule as one more mark while a named rule is showing, so the count can
// change without new content.
std::size_t ChartView::markElementCount() const
{
    const bool rule = !m_content.readoutRuleName.empty() && currentReadout();
    return contentMarkCount() + (rule ? 1 : 0);
}

std::size_t ChartView::contentMarkCount() const
{
    return m_content.markElements.size() + m_content.markSource.count;
}

// Indexes run through the listed marks, then the source's, then the rule. With 3 listed and 4 from
// the source, 0–2 are listed, 3–6 are the source's elements 0–3, and 7 is the rule if one is
// showing.
std::optional<ChartMarkElement> ChartView::markElement(std::size_t index) const
{
    const std::size_t listed = m_content.markElements.size();
    if (index < listed)
        return m_content.markElements[index];
    if (index < contentMarkCount())
        return m_content.markSource.element(index - listed);
    if (index > contentMarkCount() || m_content.readoutRuleName.empty())
        return std::nullopt;
    const auto readout = currentReadout();
    if (!readout)
        return std::nullopt;
    const std::string& name = m_content.readoutRuleName;
    // The rule's point spans the whole value range, with the top in `y` and the bottom in `y0`, so
    // markElementRect gives it the full height of the plot.
    return ChartMarkElement { name, readout->title.empty() ? name : name + " " + readout->title,
        { readout->x, m_yRange.second, m_yRange.first } };
}

QRectF ChartView::markElementRect(std::size_t index) const
{
    // The content's own marks are read in place: pointing searches through all of them.
    ChartPoint at;
    if (index < m_content.markElements.size())
        at = m_content.markElements[index].at;
    else if (index < contentMarkCount())
        at = m_content.markSource.at(index - m_content.markElements.size());
    else if (const auto rule = markElement(index))
        at = rule->at;
    else
        return {};
    // A rule stands across the whole plot on its other axis.
    if (std::isnan(at.y))
        std::tie(at.y0, at.y) = m_yRange;
    if (std::isnan(at.x))
        std::tie(at.x, at.x1) = m_xRange;
    // Small marks are given room to be pointed at.
    constexpr double kLeast = 8;
    const QRectF plot = plotRect();
    // A mark without an end of its own starts and ends at the same x; its zero width is widened
    // below.
    const double right = std::isfinite(at.x1) ? at.x1 : at.x;
    QRectF rect = QRectF(QPointF(mapX(at.x, plot), mapY(at.y, plot)), QPointF(mapX(right, plot), mapY(at.y0, plot)))
                      .normalized();
    // The centre is taken before resizing because setWidth and setHeight hold the left and top
    // edges still. A mark from 100 to 102 becomes 100–108 and is then moved back to 97–105.
    const QPointF centre = rect.center();
    rect.setWidth(std::max(rect.width(), kLeast));
    rect.setHeight(std::max(rect.height(), kLeast));
    rect.moveCenter(centre);
    return rect;
}

// The ranges do not depend on the calendar, so redrawing is enough: the time ticks and their
// labels are worked out afresh while painting.
void ChartView::setCalendar(const Calendar& calendar)
{
    m_calendar = calendar;
    invalidateLayers();
}

void ChartView::setHourCycle(ClockText::HourCycle cycle)
{
    m_hourCycle = cycle;
    invalidateLayers();
}

void ChartView::computeRanges()
{
    // The limits start inside out, so the first finite value sets both. If none turns up, low
    // stays above high, which is how an empty x range is recognised below.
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
            // Lines, points and rules do not draw `y0`, so it must not stretch their axis. Bars,
            // areas and rectangles use it as their other edge.
            if (series.mark != ChartMark::line && series.mark != ChartMark::point && series.mark != ChartMark::rule
                && std::isfinite(point.y0)) {
                yLow = std::min(yLow, point.y0);
                yHigh = std::max(yHigh, point.y0);
            }
        }
    }
    // A domain set by the content wins over the data; with no finite x at all the axis runs from 0
    // to 1.
    m_xRange = m_content.xDomain.value_or(xLow <= xHigh ? std::pair(xLow, xHigh) : std::pair(0.0, 1.0));
    if (m_xRange.second <= m_xRange.first) {
        // A single reading stands in the middle of a minute, which the axis can mark.
        const double reach = m_content.xAxis == ChartAxis::time ? 30 : 1;
        m_xRange = { m_xRange.first - reach, m_xRange.first + reach };
    }
    // Zero is asked for when something fills down to a base or no value is negative: a line from
    // 20 to 30 asks for it, one from -5 to 10 does not.
    m_yRange = m_content.yDomain.value_or(ChartScale::automaticRange(yLow, yHigh, fillsToBase || yLow >= 0));
    // mapY divides by the height of the range, so one without height, such as a fixed domain with
    // equal ends, is widened before use.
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
    // By default 12 and 123.4 are written without decimals and 12.34 with one. Content that needs
    // finer steps supplies its own `valueText`.
    return NumberText::fixed(value, magnitude >= 100 || magnitude == std::round(magnitude) ? 0 : 1);
}

// A mark's text on a value x axis: the content's own, else the value axis's.
std::string ChartView::xValueText(double x) const
{
    return m_content.xValueText && std::isfinite(x) ? m_content.xValueText(x) : valueText(x);
}

// The inverse of mapX. With the plot's left at 40, a width of 200 and a range of 0 to 10, position
// 90 gives 2.5. Positions outside the plot give values outside the range, so press clamps first.
std::optional<double> ChartView::valueAt(double position) const
{
    const QRectF plot = plotRect();
    if (!(plot.width() > 0))
        return std::nullopt;
    return m_xRange.first + (position - plot.left()) / plot.width() * (m_xRange.second - m_xRange.first);
}

// Worked out anew at each call from the current fonts, labels and size, so painting and pointing
// agree. It needs the ranges to be set but does not use mapX or mapY, which take its result.
QRectF ChartView::plotRect() const
{
    const QFontMetricsF axisMetrics(TextStyles::font(TextStyle::caption2));
    qreal left = 0;
    for (const auto& [tick, text] : yTickLabels())
        left = std::max(left, axisMetrics.horizontalAdvance(QString::fromStdString(text)));
    // The tick labels end 6 before the plot, so the widest still has 2 to spare on its left.
    left += 8;
    if (!m_content.yAxisLabel.empty())
        left += QFontMetricsF(TextStyles::font(TextStyle::caption)).height() + 4;
    // Automatic time marks have a date line and a time line; other marks have one. At a line
    // height of 12 that reserves 33 or 20, and paintAxes starts the text 4 below the plot.
    const qreal lines = m_content.xAxis == ChartAxis::time && !m_content.xTicks ? 2 : 1;
    const qreal bottom = axisMetrics.height() * lines + 1 * (lines - 1) + 8;
    // A note above the top of the value range sits over the plot.
    qreal top = kTopMargin;
    for (const auto& note : m_content.notes)
        if ((note.placement == ChartNote::Placement::above || note.placement == ChartNote::Placement::aboveTrailing)
            && note.y >= m_yRange.second)
            top = std::max(top, QFontMetricsF(noteFont(note)).height() + 4);
    // At least one point is left each way however small the widget, so dividing by the plot's
    // width stays possible.
    return QRectF(
        left, top, std::max<qreal>(width() - left - kRightMargin, 1), std::max<qreal>(height() - top - bottom, 1));
}

double ChartView::mapX(double x, const QRectF& plot) const
{
    return plot.left() + (x - m_xRange.first) / (m_xRange.second - m_xRange.first) * plot.width();
}

// Widget y grows downward, so the range is measured up from the bottom: in a plot from 8 to 108,
// the value 50 of 0 to 100 lands at 58.
double ChartView::mapY(double y, const QRectF& plot) const
{
    return plot.bottom() - (y - m_yRange.first) / (m_yRange.second - m_yRange.first) * plot.height();
}

std::vector<std::pair<double, std::string>> ChartView::yTickLabels() const
{
    if (m_content.yTicks)
        return *m_content.yTicks;
    std::vector<std::pair<double, std::string>> ticks;
    for (double tick : ChartScale::valueTicks(m_yRange.first, m_yRange.second, ChartScale::kValueMarks))
        ticks.emplace_back(tick, valueText(tick));
    return ticks;
}

// Must give the same marks in the same order as xTickLabels, because paintAxes pairs the two by
// index.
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
    // Marks less than a minute apart could show the same hour and minute, so their labels carry
    // seconds. The step is found for value axes too but is not used there.
    const bool seconds = ChartScale::timeStep(m_xRange.first, m_xRange.second, m_calendar, kTimeMarks) < 60;
    for (double tick : xTicks()) {
        if (m_content.xAxis == ChartAxis::time) {
            const auto local = m_calendar.local(dateFromUnixSeconds(tick));
            labels.emplace_back(ClockText::monthDay(local),
                seconds ? ClockText::hourMinuteSecond(local, m_hourCycle) : ClockText::hourMinute(local, m_hourCycle));
        } else {
            labels.emplace_back(xValueText(tick), std::string());
        }
    }
    return labels;
}

std::optional<ChartReadout> ChartView::readoutAt(double position) const
{
    const QRectF plot = plotRect();
    // Hovering over the labels or margins gives no read-out. A press that drags past the end is
    // treated otherwise and held at the end.
    if (position < plot.left() || position > plot.right())
        return std::nullopt;
    return readoutAtValue(
        m_xRange.first + (position - plot.left()) / plot.width() * (m_xRange.second - m_xRange.first));
}

std::optional<ChartReadout> ChartView::readoutAtValue(double x) const
{
    return m_content.readout ? m_content.readout(x) : std::nullopt;
}

// The pressed place is kept as a data value, so it stays on its reading when the chart is resized.
// The hover place is kept as a widget position and converted again at each call.
std::optional<ChartReadout> ChartView::currentReadout() const
{
    if (m_content.readoutChoice == ChartReadoutChoice::pressed)
        return m_pressedX ? readoutAtValue(*m_pressedX) : std::nullopt;
    return m_hoverPosition ? readoutAt(*m_hoverPosition) : std::nullopt;
}

void ChartView::paintEvent(QPaintEvent*)
{
    const QRectF plot = plotRect();
    QPainter painter(this);
    const qreal ratio = paintedPixelRatio(painter);
    // Rounded up so a fractional ratio leaves no uncovered strip: a width of 301 at 1.25 needs 377
    // pixels.
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (m_layersStale || m_layers.size() != pixels || m_layers.devicePixelRatio() != ratio) {
        // The image is kept for its size: a new one would fault in its pages at every paint.
        if (m_layers.size() != pixels)
            m_layers = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so the layers are painted in widget coordinates. The image
        // may hold the previous drawing, which the transparent fill clears.
        m_layers.setDevicePixelRatio(ratio);
        m_layers.fill(Qt::transparent);
        QPainter layers(&m_layers);
        paintLayers(layers, plot);
        m_layersStale = false;
    }
    painter.drawImage(QPointF(0, 0), m_layers);
    if (const auto readout = currentReadout()) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintReadout(painter, plot, *readout);
    }
}

void ChartView::paintLayers(QPainter& painter, const QRectF& plot) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    paintAxes(painter, plot);
    painter.save();
    // The clip reaches 4 beyond the plot so strokes and symbols on its edge are not cut at the
    // edge itself. It is lifted again for the notes, which may stand above the plot.
    painter.setClipRect(plot.adjusted(-4, -4, 4, 4));
    for (const auto& series : m_content.series)
        paintSeries(painter, plot, series);
    painter.restore();
    paintNotes(painter, plot);
}

// Calling update alone would copy the old image once more; the flag is what makes paintEvent draw
// the layers again. Whatever alters the axes, series, notes, colours or fonts has to come through
// here.
void ChartView::invalidateLayers()
{
    m_layersStale = true;
    update();
}

void ChartView::paintAxes(QPainter& painter, const QRectF& plot) const
{
    const QColor grid = gridColor(m_content.grid);
    const QColor label = systemColor(SystemColor::secondaryLabel);
    const QFont axisFont = TextStyles::font(TextStyle::caption2);
    const QFontMetricsF metrics(axisFont);
    painter.setFont(axisFont);

    for (const auto& [tick, tickText] : yTickLabels()) {
        const double y = mapY(tick, plot);
        // Ticks supplied by the content get grid lines only if it asks for them; automatic ticks
        // always have them.
        if (!m_content.yTicks || m_content.yTickLines) {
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
        if (!m_content.xTicks || m_content.xTickLines)
            paintUprightRule(painter, x, plot.top(), plot.bottom() + 3, QPen(grid, 1));
        painter.setPen(label);
        const double top = plot.bottom() + 4;
        paintTimeLabel(painter, metrics, x, top, labels[i].first);
        if (!labels[i].second.empty())
            paintTimeLabel(painter, metrics, x, top + metrics.height() + 1, labels[i].second);
    }
    if (!m_content.yAxisLabel.empty()) {
        painter.save();
        painter.setFont(TextStyles::font(TextStyle::caption));
        painter.setPen(label);
        // After the quarter turn the text's x runs up the widget and its y runs to the right. The
        // box therefore spans the plot's height and lies against the left edge, in the room
        // plotRect added for it.
        painter.translate(0, plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), QFontMetricsF(painter.font()).height()),
            Qt::AlignCenter, QString::fromStdString(m_content.yAxisLabel));
        painter.restore();
    }
}

void ChartView::paintTimeLabel(
    QPainter& painter, const QFontMetricsF& metrics, double x, double top, const std::string& text) const
{
    // Marks are drawn at their ideal size where they fit, reaching past their neighbours if need
    // be; one near the chart's edge moves inside it, or, when it starts at its grid line, is
    // shortened with an ellipsis, never cut.
    QString shown = QString::fromStdString(text);
    const bool trailing = m_content.xTicks && m_content.xTickLabelsTrailing;
    const double room = trailing ? width() - x - 2 : width();
    if (metrics.horizontalAdvance(shown) > room)
        shown = metrics.elidedText(shown, Qt::ElideRight, room);
    const double textWidth = metrics.horizontalAdvance(shown) + 1;
    // With a width of 300, a label 41 wide centred on x = 290 would start at 269.5 and is moved to
    // 259. The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // does not allow.
    const double left = trailing ? x + 2 : std::clamp(x - textWidth / 2, 0.0, std::max(0.0, width() - textWidth));
    painter.drawText(QRectF(left, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop, shown);
}

void ChartView::paintSeries(QPainter& painter, const QRectF& plot, const ChartSeries& series) const
{
    const QColor color = seriesColor(series);
    QPen pen(color, series.lineWidth, series.dashed ? Qt::DashLine : Qt::SolidLine, series.cap, series.join);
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
        // An area without an outline keeps its fill; just the stroke is made invisible.
        if (!series.outlined)
            pen.setColor(Qt::transparent);
        // Counted in device pixels, so a dense series is thinned to what the screen can show and
        // not to the plot's width in points.
        const int columns = int(std::ceil(plot.width() * painter.device()->devicePixelRatioF()));
        const auto points = ChartSampling::decimated(series.points, m_xRange.first, m_xRange.second, columns);
        const bool dense = points.size() > std::size_t(columns);
        const QColor fill = fillColor(series, color, 0.18);
        QPolygonF run;
        QPolygonF base;
        // Paints the points gathered so far and starts afresh. A value that is not finite ends a
        // run, so the line breaks there instead of bridging the gap; the call after the loop
        // paints the last run.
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
            // Areas give one base point for each run point, falling back to zero where `y0` is not
            // finite. For a line the base stays empty.
            if (series.mark == ChartMark::area)
                base << QPointF(x, mapY(std::isfinite(point.y0) ? point.y0 : 0, plot));
        }
        flush();
        break;
    }
    case ChartMark::bar: {
        // The narrowest gap between neighbours sets one width for all bars without an `x1`. Gaps
        // of 1 on a range of 10 across 200 give a slot of 20 and bars 16 wide. A single bar, or a
        // gap that is zero or negative, takes an eighth of the plot as its slot.
        double spacing = INFINITY;
        for (std::size_t i = 1; i < series.points.size(); ++i)
            spacing = std::min(spacing, series.points[i].x - series.points[i - 1].x);
        const double slot = std::isfinite(spacing) && spacing > 0
            ? spacing / (m_xRange.second - m_xRange.first) * plot.width()
            : plot.width() / 8;
        const double barWidth = std::max(1.0, slot * 0.8);
        // Bars are upright rectangles: filled on whole pixels, without antialiasing, they take the
        // raster engine's span fill, several times cheaper than an antialiased path each.
        QVector<QRect> pieces;
        for (const auto& point : series.points) {
            if (!std::isfinite(point.y))
                continue;
            const double left = std::isfinite(point.x1) ? mapX(point.x, plot) : mapX(point.x, plot) - barWidth / 2;
            const double right = std::isfinite(point.x1) ? mapX(point.x1, plot) : left + barWidth;
            const double base = std::isfinite(point.y0) ? point.y0 : 0;
            // A zero draws nothing; any other value keeps at least a pixel, so it is never lost.
            if (point.y == base)
                continue;
            const double top = mapY(point.y, plot);
            const double bottom = mapY(base, plot);
            const int x0 = pixel(left);
            // A bar below its base has its value lower on the screen, so the smaller of the two
            // edges is taken as the top.
            const int y0 = pixel(std::min(top, bottom));
            // Both edges are rounded before the size is taken: 10.4 to 20.6 becomes 10 to 21. Bars
            // that share an edge so round it to the same pixel, without a gap or overlap.
            ChartColumnFill::appendBands(
                pieces, QRect(x0, y0, std::max(1, pixel(right) - x0), std::max(1, pixel(std::max(top, bottom)) - y0)));
        }
        fillPixelRectangles(painter, pieces, color);
        break;
    }
    case ChartMark::rectangle: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColor(series, color, 0.25));
        for (const auto& point : series.points) {
            if (!std::isfinite(point.y) || !std::isfinite(point.x1))
                continue;
            // Normalised because the value's edge may lie below the `y0` edge, which would give a
            // negative height.
            const QRectF rect = QRectF(
                QPointF(mapX(point.x, plot), mapY(point.y, plot)), QPointF(mapX(point.x1, plot), mapY(point.y0, plot)))
                                    .normalized();
            if (series.cornerRadius > 0)
                painter.drawRoundedRect(rect, series.cornerRadius, series.cornerRadius);
            else
                painter.drawRect(rect);
        }
        break;
    }
    case ChartMark::rule:
        painter.setPen(pen);
        // The missing coordinate picks the direction: NaN in x makes a level rule at y, NaN in y
        // an upright one at x. A point with both coordinates set draws nothing.
        for (const auto& point : series.points) {
            if (std::isnan(point.x) && std::isfinite(point.y))
                paintRule(painter, Qt::Horizontal, mapY(point.y, plot), plot.left(), plot.right(), pen);
            else if (std::isnan(point.y) && std::isfinite(point.x))
                paintUprightRule(painter, mapX(point.x, plot), plot.top(), plot.bottom(), pen);
        }
        break;
    case ChartMark::point: {
        // The symbol is drawn once and copied to each point on the device's pixel grid: a path
        // per point costs a hundred times the copy.
        const double ratio = painter.device()->devicePixelRatio();
        // Room for the furthest reach of a symbol, plus a pixel for its soft edge. Radius 3 at
        // ratio 2 gives 8 + 1 = 9, an image 18 pixels square.
        const int reach = int(std::ceil(series.symbolRadius * 1.2 * ratio)) + 1;
        QImage symbol(2 * reach, 2 * reach, QImage::Format_ARGB32_Premultiplied);
        symbol.fill(Qt::transparent);
        {
            QPainter symbolPainter(&symbol);
            symbolPainter.setRenderHint(QPainter::Antialiasing);
            symbolPainter.setPen(Qt::NoPen);
            symbolPainter.setBrush(color);
            symbolPainter.scale(ratio, ratio);
            paintSymbol(symbolPainter, QPointF(reach, reach) / ratio, series);
        }
        // Set after the symbol is painted, since that painter was scaled by hand and would
        // otherwise be scaled twice.
        symbol.setDevicePixelRatio(ratio);
        for (const auto& point : series.points)
            if (std::isfinite(point.y))
                painter.drawImage(
                    QPointF(pixel(mapX(point.x, plot) * ratio) - reach, pixel(mapY(point.y, plot) * ratio) - reach)
                        / ratio,
                    symbol);
        break;
    }
    }
}

void ChartView::paintNotes(QPainter& painter, const QRectF& plot) const
{
    for (const auto& note : m_content.notes) {
        const QFont font = noteFont(note);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        const NamedColor* named = note.colorKey.empty() ? nullptr : MeterChartStyle::byKey(note.colorKey);
        // A fixed colour comes first, then a palette key. An unknown key falls back to the
        // secondary label colour here, not to blue as it does for a series.
        painter.setPen(note.fixedColor.isValid() ? note.fixedColor
                : named                          ? named->resolve()
                                                 : systemColor(SystemColor::secondaryLabel));
        const QString text = QString::fromStdString(note.text);
        const double width = metrics.horizontalAdvance(text) + 2;
        const double x = mapX(note.x, plot);
        const double y = mapY(note.y, plot);
        const double height = metrics.height();
        QRectF box;
        switch (note.placement) {
        case ChartNote::Placement::above:
            box = QRectF(x - width / 2, y - height - 2, width, height);
            break;
        case ChartNote::Placement::aboveTrailing:
            box = QRectF(x, y - height - 2, width, height);
            break;
        case ChartNote::Placement::below:
            box = QRectF(x - width / 2, y + 2, width, height);
            break;
        case ChartNote::Placement::trailing:
            box = QRectF(x + 3, y - height / 2, width, height);
            break;
        case ChartNote::Placement::centred:
            box = QRectF(x - width / 2, y - height / 2, width, height);
            break;
        }
        // A note near an edge moves inside the chart rather than being cut.
        box.moveLeft(std::clamp(box.left(), plot.left(), std::max(plot.left(), this->width() - box.width())));
        // The lower limit is the plot's bottom rather than the widget's, which keeps notes off the
        // axis labels.
        box.moveTop(std::clamp(box.top(), 0.0, std::max(0.0, plot.bottom() - box.height())));
        if (note.rotation == 0) {
            painter.drawText(box, Qt::AlignCenter, text);
            continue;
        }
        painter.save();
        // Turned about the centre of the box already moved inside, so the limits above apply to
        // the text as it lies before turning.
        painter.translate(box.center());
        painter.rotate(note.rotation);
        painter.drawText(box.translated(-box.center()), Qt::AlignCenter, text);
        painter.restore();
    }
}

QColor ChartView::readoutRuleColor(double opacity)
{
    QColor rule = systemColor(SystemColor::secondaryLabel);
    rule.setAlphaF(float(rule.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return rule;
}

void ChartView::paintReadout(QPainter& painter, const QRectF& plot, const ChartReadout& readout) const
{
    // The rule stands at the x the read-out reports, which need not be the pointer's: content may
    // answer with its nearest reading.
    const double x = mapX(readout.x, plot);
    paintUprightRule(painter, x, plot.top(), plot.bottom(), QPen(readoutRuleColor(readout.ruleOpacity), 1));
}

void ChartView::press(double position)
{
    // A drag past the plot's ends stays at the end it passed.
    const QRectF plot = plotRect();
    const auto x = valueAt(std::clamp(position, plot.left(), std::max(plot.left(), plot.right())));
    // Pressing or dragging at the value already held causes no repaint and no signal.
    if (!x || x == m_pressedX)
        return;
    m_pressedX = x;
    update();
    emit readoutChanged();
}

// Presses not meant for the read-out go on to QWidget's own handling. Once one is accepted, Qt
// keeps sending moves here until the button is released, even from outside the widget.
void ChartView::mousePressEvent(QMouseEvent* event)
{
    const bool onPlot = plotRect().contains(event->position());
    if (m_content.readoutChoice != ChartReadoutChoice::pressed || event->button() != Qt::LeftButton || !onPlot)
        return QWidget::mousePressEvent(event);
    press(event->position().x());
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    // A chart without a read-out of its own shows nothing where the pointer is.
    if (!m_content.readout)
        return;
    if (m_content.readoutChoice == ChartReadoutChoice::pressed) {
        // A move event reports no single button, so the held ones are read from `buttons()`.
        if (event->buttons() & Qt::LeftButton)
            press(event->position().x());
        return;
    }
    // Stored even when the pointer is off the plot; readoutAt then gives nothing, so the rule
    // disappears as the pointer crosses the edge.
    m_hoverPosition = event->position().x();
    update();
    emit readoutChanged();
}

void ChartView::leaveEvent(QEvent*)
{
    // A pressed read-out outlasts the pointer; just the hover one ends when it leaves.
    if (m_content.readoutChoice == ChartReadoutChoice::pressed)
        return;
    m_hoverPosition.reset();
    update();
    emit readoutChanged();
}

void ChartView::changeEvent(QEvent* event)
{
    // A new palette may switch light and dark: every colour is resolved again on the next paint.
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
        // Fonts matter here as well as colours: plotRect measures the labels anew, so the plot
        // itself may shift.
        invalidateLayers();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// An empty image differs in size from the one paintEvent wants, so it is allocated and drawn again
// without setting the stale flag.
void ChartView::hideEvent(QHideEvent* event)
{
    // A hidden chart gives its image back; the next paint draws it again.
    m_layers = QImage();
    QWidget::hideEvent(event);
}

} // namespace tallyvane
