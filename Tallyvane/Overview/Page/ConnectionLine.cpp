/*
 * Turns a probe result and a Wi-Fi signal level into labelled hops and paints them, wrapped to the
 * widget's width. setPath rebuilds the hops and the rest follows from them: widths() measures them
 * once into a cache, hopRects places them by those widths, and both heightForWidth and paintEvent
 * read the resulting rectangles, so the height asked for and the drawing agree. The cache holds
 * for one set of hops and fonts, so setPath and event drop it when either changes.
 */
#include "Tallyvane/Overview/Page/ConnectionLine.h"

#include <algorithm>
#include <numeric>

#include <QEvent>
#include <QPainter>

#include <fmt/format.h>

#include "MeterCore/WholeNumbers.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace ConnectionLine {

// Where the rounding yields no number the text is a dash, without a unit.
std::string millisecondsText(double milliseconds)
{
    const auto whole = roundedHalfAwayFromZero(milliseconds);
    return whole ? fmt::format("{} ms", *whole) : std::string("—");
}

std::vector<Hop> hops(const std::optional<NetworkPath>& path, std::optional<double> rssi)
{
    std::vector<Hop> line;
    // The limit is inclusive: a signal of -75 is still green and -76 is orange, whatever word
    // signalQuality gives it.
    if (rssi)
        line.push_back(
            { "Wi-Fi", BandwidthMenu::signalQuality(*rssi), *rssi >= -75 ? HopColor::green : HopColor::orange });
    else
        line.push_back({ "Wi-Fi", "not in use", HopColor::secondary });

    // A finished check without a default route through a router: with nothing reached beyond, the
    // machine has no way out; with the internet answering, the route needs no router (a tunnel, a
    // point-to-point link).
    if (!path)
        line.push_back({ "Router", "checking", HopColor::secondary });
    else if (!path->gateway && !path->internetMs)
        line.push_back({ "Router", "no route", HopColor::red });
    else if (!path->gateway)
        line.push_back({ "Router", "none on this route", HopColor::secondary });
    else if (path->linkDown)
        line.push_back({ "Router", "no link", HopColor::red });
    else if (!path->routerMs)
        line.push_back({ "Router", "no reply (often normal)", HopColor::secondary });
    else
        line.push_back({ "Router", millisecondsText(*path->routerMs), HopColor::green });

    // `path` is tested before the time because both callers below pass an empty time when there is
    // no path: without a path the check is still running, with one it has finished and got no
    // answer, which is red.
    const auto timed = [&](const char* label, const std::optional<double>& milliseconds, const char* missing) {
        if (!path)
            line.push_back({ label, "checking", HopColor::secondary });
        else if (!milliseconds)
            line.push_back({ label, missing, HopColor::red });
        else
            line.push_back({ label, millisecondsText(*milliseconds), HopColor::green });
    };
    timed("Internet", path ? path->internetMs : std::nullopt, "unreachable");
    timed("DNS", path ? path->dnsMs : std::nullopt, "failing");
    return line;
}

// The colours are not spoken, so each hop's value has to tell its state in words.
std::string spokenLabel(const std::vector<Hop>& hops)
{
    std::string label = "Connection: ";
    for (std::size_t i = 0; i < hops.size(); ++i) {
        if (i > 0)
            label += ", ";
        label += hops[i].label + " " + hops[i].value;
    }
    return label;
}

} // namespace ConnectionLine

namespace {

constexpr int kHopSpacing = 14;
// Stands twice in each hop, after the dot and between name and value; widths() and paintEvent must
// add it up alike, or the text leaves its rectangle.
constexpr int kDotSpacing = 5;
constexpr int kDot = 7;
constexpr int kRowSpacing = 4;

// `secondary` leaves the switch for the return below it, which also serves a value outside the
// enum.
QColor hopColor(ConnectionLine::HopColor color)
{
    switch (color) {
    case ConnectionLine::HopColor::green:
        return MeterChartStyle::green();
    case ConnectionLine::HopColor::orange:
        return systemColor(SystemColor::orange);
    case ConnectionLine::HopColor::red:
        return systemColor(SystemColor::red);
    case ConnectionLine::HopColor::secondary:
        break;
    }
    return TextStyles::color(Tone::secondary);
}

QString connectionTitle()
{
    return QStringLiteral("Connection");
}

} // namespace

ConnectionLineView::ConnectionLineView(
    const std::optional<NetworkPath>& path, std::optional<double> rssi, QWidget* parent)
    : QWidget(parent)
{
    // The font comes before setPath, which already measures the hops: a new widget has a default
    // width above zero.
    setFont(TextStyles::font(TextStyle::callout));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setPath(path, rssi);
}

void ConnectionLineView::setPath(const std::optional<NetworkPath>& path, std::optional<double> rssi)
{
    m_hops = ConnectionLine::hops(path, rssi);
    // Dropped before heightForWidth is asked below, which would otherwise place the new hops by
    // the old widths.
    m_widths.reset();
    setAccessibleName(QString::fromStdString(ConnectionLine::spokenLabel(m_hops)));
    // New hops may need another number of rows at the same width, and no resize would follow to
    // correct the minimum height.
    if (width() > 0)
        setMinimumHeight(heightForWidth(width()));
    updateGeometry();
    update();
}

// Measures on the first call after a reset. The reference points into m_widths, so it must not be
// kept across one.
const ConnectionLineView::Widths& ConnectionLineView::widths() const
{
    if (m_widths)
        return *m_widths;
    Widths widths;
    widths.title
        = QFontMetrics(TextStyles::font(TextStyle::callout, QFont::DemiBold)).horizontalAdvance(connectionTitle());
    // A hop is dot, gap, name, gap and value: a name 30 wide and a value 40 wide make 7 + 5 + 30 +
    // 5 + 40 = 87.
    const QFontMetrics metrics(font());
    for (const auto& hop : m_hops)
        widths.hops.push_back(kDot + kDotSpacing + metrics.horizontalAdvance(QString::fromStdString(hop.label))
            + kDotSpacing + metrics.horizontalAdvance(QString::fromStdString(hop.value)));
    return m_widths.emplace(std::move(widths));
}

// One gap fewer than there are hops: four hops have three gaps, 42 in all.
int ConnectionLineView::hopsWidth() const
{
    const auto& hops = widths().hops;
    return std::accumulate(hops.begin(), hops.end(), 0) + kHopSpacing * static_cast<int>(hops.size() - 1);
}

int ConnectionLineView::widestHop() const
{
    const auto& hops = widths().hops;
    return hops.empty() ? 0 : *std::ranges::max_element(hops);
}

int ConnectionLineView::rowHeight() const
{
    return std::max(QFontMetrics(font()).height(), kDot);
}

bool ConnectionLineView::fitsOneRow(int width) const
{
    return titleWidth() + kHopSpacing + hopsWidth() <= width;
}

// Exactly the width from which fitsOneRow holds, so a line given its hint stays on one row.
QSize ConnectionLineView::sizeHint() const
{
    return { titleWidth() + kHopSpacing + hopsWidth(), rowHeight() };
}

// The narrowest width that cuts nothing, with the widest hop alone on a row. The height is for one
// row only; resizeEvent sets the minimum height that the wrapped rows need.
QSize ConnectionLineView::minimumSizeHint() const
{
    return { std::max(titleWidth(), widestHop()), rowHeight() };
}

// With hops 80, 90, 70 and 60 wide in a width of 200, the first two stand at 0 and 94; the third
// would reach 198 + 70 = 268, so it starts the next row at 0 and the fourth follows at 84.
std::vector<QRect> ConnectionLineView::hopRects(int width) const
{
    const int row = rowHeight();
    const bool oneRow = fitsOneRow(width);
    int x = oneRow ? titleWidth() + kHopSpacing : 0;
    int top = oneRow ? 0 : row + kRowSpacing;
    std::vector<QRect> rects;
    rects.reserve(m_hops.size());
    for (const int hopWide : widths().hops) {
        // `x > 0` keeps a hop that is first on its row from wrapping, since one wider than the
        // whole width would only leave an empty row above it.
        if (!oneRow && x > 0 && x + hopWide > width) {
            x = 0;
            top += row + kRowSpacing;
        }
        rects.emplace_back(x, top, hopWide, row);
        x += hopWide + kHopSpacing;
    }
    return rects;
}

// The last hop is on the lowest row, so its rectangle gives the height. QRect's bottom() is the
// last row of pixels inside, hence the 1 added.
int ConnectionLineView::heightForWidth(int width) const
{
    const auto rects = hopRects(width);
    return rects.empty() ? rowHeight() : rects.back().bottom() + 1;
}

bool ConnectionLineView::event(QEvent* event)
{
    // The hops are measured in the line's font, the title in one made from the application's.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        m_widths.reset();
    return QWidget::event(event);
}

void ConnectionLineView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Grid layouts above this one ask for the plain size hint, not the height for a width: hold
    // the height the hops need at this width, so a second row is never cut off.
    const int needed = heightForWidth(width());
    // The height depends on the width alone, so a further resize set off by this call finds the
    // value already held and the exchange ends.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

void ConnectionLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int row = rowHeight();

    painter.setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    painter.setPen(TextStyles::color(Tone::primary));
    painter.drawText(QRect(0, 0, titleWidth(), row), Qt::AlignLeft | Qt::AlignVCenter, connectionTitle());

    const QFontMetrics metrics(font());
    // Back from the title's demi-bold to the font in which widths() measured the hops.
    painter.setFont(font());
    const auto rects = hopRects(width());
    for (std::size_t i = 0; i < m_hops.size(); ++i) {
        const auto& hop = m_hops[i];
        int x = rects[i].x();
        const int top = rects[i].y();
        painter.setPen(Qt::NoPen);
        painter.setBrush(hopColor(hop.color));
        painter.drawEllipse(QRectF(x, top + (row - kDot) / 2.0, kDot, kDot));
        x += kDot + kDotSpacing;
        const QString label = QString::fromStdString(hop.label);
        painter.setPen(TextStyles::color(Tone::primary));
        painter.drawText(QRect(x, top, metrics.horizontalAdvance(label), row), Qt::AlignLeft | Qt::AlignVCenter, label);
        x += metrics.horizontalAdvance(label) + kDotSpacing;
        const QString value = QString::fromStdString(hop.value);
        painter.setPen(TextStyles::color(Tone::secondary));
        painter.drawText(QRect(x, top, metrics.horizontalAdvance(value), row), Qt::AlignLeft | Qt::AlignVCenter, value);
    }
}

} // namespace tallyvane
