/*
 * Paints the dropdowns' small graphics: a capsule clip, a meter bar, a sparkline and an
 * application icon. The bar and the sparkline store plain figures and have MenuKitRules turn them
 * into geometry at each paint, so a resize needs no extra work. Their setters store the new
 * figures and call update(), which schedules a paint instead of painting at once. The sparkline
 * and the icon's fallback square hold their colour as a function, and the constructors taking a
 * fixed QColor wrap it in one.
 */
#include "Tallyvane/Kit/MenuGraphics.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AreaFill.h"
#include "Tallyvane/Kit/MenuKitRules.h"
#include "Tallyvane/Kit/RoundedPanel.h"

namespace tallyvane {

// The clip replaces one already set and stays on the painter, so a caller that goes on to draw
// outside the capsule must save and restore around this.
void clipToCapsule(QPainter& painter, const QRectF& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
    painter.setClipPath(capsule);
}

MenuMeterBar::MenuMeterBar(double fraction, QColor color, std::optional<double> marker, int height, QWidget* parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_color(color)
    , m_marker(marker)
    , m_height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (marker)
        reserveMarkerRoom();
}

// Works from m_height and not from the current widget height, so calling it again does not add the
// room twice. A bar 5 high becomes 5 + 2 * 3 = 11.
void MenuMeterBar::reserveMarkerRoom()
{
    m_overhang = markerOverhang;
    m_inset = markerHalfWidth;
    setFixedHeight(m_height + 2 * m_overhang);
}

void MenuMeterBar::setFill(double fraction, std::optional<double> marker, std::optional<QColor> color)
{
    // The two optionals differ: no colour keeps the present one, while no marker removes the
    // marker.
    const QColor shown = color.value_or(m_color);
    if (fraction == m_fraction && marker == m_marker && shown == m_color)
        return;
    m_fraction = fraction;
    m_marker = marker;
    m_color = shown;
    update();
}

void MenuMeterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track inside the room kept for the marker on every side.
    painter.translate(m_inset, 0);
    // With marker room, a widget 120 wide has a track of 118, running from 1 to 119.
    const double w = width() - 2 * m_inset;
    const double top = m_overhang;
    const double radius = m_height / 2.0;
    painter.setBrush(primaryAt(0.10f));
    painter.drawRoundedRect(QRectF(0, top, w, m_height), radius, radius);
    const double fill = MenuKitRules::meterFillWidth(m_fraction, w);
    // An empty bar shows the bare track. For a short fill the horizontal radius shrinks to half
    // its width: on a bar 5 high, a fill of 2 gets 1 instead of 2.5.
    if (fill > 0) {
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(0, top, fill, m_height), std::min(radius, fill / 2), radius);
    }
    // At fraction 0 the marker spans -1 to 1 in track coordinates, which the inset moves to 0 to
    // 2, inside the widget. At fraction 1 it ends exactly at the right edge. Both rely on the
    // reserved room.
    if (m_marker) {
        painter.setBrush(primaryAt(0.85f));
        painter.drawRoundedRect(QRectF(MenuKitRules::meterMarkerLeft(*m_marker, w), top - markerOverhang,
                                    2 * markerHalfWidth, m_height + 2 * markerOverhang),
            1, 1);
    }
}

MenuSparkline::MenuSparkline(std::vector<double> values, QColor color, std::optional<double> ceiling, QWidget* parent)
    : MenuSparkline(std::move(values), Colour([color] { return color; }), ceiling, parent)
{
}

MenuSparkline::MenuSparkline(std::vector<double> values, Colour color, std::optional<double> ceiling, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_color(std::move(color))
    , m_ceiling(ceiling)
{
}

void MenuSparkline::setValues(std::vector<double> values)
{
    m_values = std::move(values);
    // Empty times make paintEvent space the values evenly. Left in place, the old times would be
    // paired with the new values.
    m_times.clear();
    update();
}

void MenuSparkline::setReadings(std::vector<double> times, std::vector<double> values)
{
    m_values = std::move(values);
    m_times = std::move(times);
    update();
}

void MenuSparkline::setFillOpacity(double opacity)
{
    m_fillOpacity = opacity;
    update();
}

void MenuSparkline::paintEvent(QPaintEvent*)
{
    const auto points = m_times.empty()
        ? MenuKitRules::sparklinePoints(m_values, width(), height(), m_ceiling)
        : MenuKitRules::timedSparklinePoints(m_times, m_values, width(), height(), m_ceiling);
    // A single point makes no line, so nothing is drawn until there are two.
    if (points.size() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath line;
    line.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);
    // Asked once per paint, so the line and the area under it share one colour.
    const QColor color = m_color();
    QColor fill = color;
    // This replaces the colour's own alpha and does not multiply it.
    fill.setAlphaF(float(m_fillOpacity));
    // Filled before the stroke, so the line lies on top of the area.
    fillAreaUnder(painter, points, height(), fill, true);
    painter.strokePath(line, QPen(color, 1.3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
}

MenuAppIcon::MenuAppIcon(const QString& name, const IconLookup& lookup, QColor fallback, QWidget* parent)
    : MenuAppIcon(name, lookup, Colour([fallback] { return fallback; }), parent)
{
}

// The lookup runs once, here, and is not kept. An empty lookup gives a null icon, which leads
// paintEvent to the square with the initial.
MenuAppIcon::MenuAppIcon(const QString& name, const IconLookup& lookup, Colour fallback, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_icon(lookup ? lookup(name) : QIcon())
    , m_fallback(std::move(fallback))
{
    setFixedSize(18, 18);
}

void MenuAppIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bounds(0, 0, 18, 18);
    if (!m_icon.isNull()) {
        m_icon.paint(&painter, bounds);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fallback());
    painter.drawRoundedRect(bounds, 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(TextStyles::font(TextStyle::caption2, QFont::Bold));
    painter.drawText(bounds, Qt::AlignCenter, MenuKitRules::initial(m_name));
}

} // namespace tallyvane
