/*
 * Draws the memory section's two bars and answers their tooltips. Both bars keep only their input
 * data and ask MemoryBarsLayout for the geometry again at each paint and each tooltip, so what is
 * drawn and what is hit agree at the current width. New data comes in through setters that return
 * early when nothing changed and otherwise schedule a repaint. MemoryPlacementBar pairs a strip,
 * which paints the places, with legend labels that are matched to the places by index.
 */
#include "Tallyvane/System/Page/MemoryBarViews.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/MenuFlow.h"
#include "Tallyvane/System/Page/MemoryBarsLayout.h"
#include "Tallyvane/System/Page/SystemFormat.h"
#include "Tallyvane/System/Page/SystemPageBlocks.h"

namespace tallyvane {

namespace {

// The blocks fill y 18 to 46 of the 54-point view. Painting and hit testing share these two
// values, so the tooltip area follows the drawn band.
constexpr double kStackTop = 18;
constexpr double kStackHeight = 28;

// Strip and legend swatches both take their colours from here, which keeps them matched. The
// switch has no default, so a compiler can warn about a place without a case; `swapped` leaves it
// for the final return.
QColor placeColor(MemoryBarsLayout::Place place)
{
    switch (place) {
    case MemoryBarsLayout::Place::inRAM:
        return MeterChartStyle::blue();
    case MemoryBarsLayout::Place::compressed:
        return MeterChartStyle::purple();
    case MemoryBarsLayout::Place::wired:
        return systemColor(SystemColor::gray);
    case MemoryBarsLayout::Place::free:
        return TextStyles::color(Tone::secondary, 0.3);
    case MemoryBarsLayout::Place::swapped:
        break;
    }
    return MeterChartStyle::red();
}

QString placeText(const MemoryBarsLayout::Placement& place)
{
    return QString::fromStdString(place.label + ": " + SystemFormat::bytes(place.bytes));
}

// setReadings compares this text with the label's, so amounts that format alike leave the label
// untouched.
QString legendText(const MemoryBarsLayout::Placement& place)
{
    return QString::fromStdString(place.label + " " + SystemFormat::bytes(place.bytes));
}

// The thin bar of the five places; each place's tooltip names it.
class PlacementStrip : public QWidget {
public:
    // `whole` divides the widths and must not be zero; placementWhole gives at least 1.
    PlacementStrip(std::vector<MemoryBarsLayout::Placement> places, double whole, QWidget* parent)
        : QWidget(parent)
        , m_places(std::move(places))
        , m_whole(whole)
    {
        setFixedHeight(12);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMouseTracking(true);
    }

    void setPlaces(std::vector<MemoryBarsLayout::Placement> places, double whole)
    {
        if (places == m_places && whole == m_whole)
            return;
        m_places = std::move(places);
        m_whole = whole;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The pieces are plain rectangles; the clip rounds just the strip's outer corners.
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        painter.setClipPath(clip);
        painter.setPen(Qt::NoPen);
        double x = 0;
        // With 5 of 20 units in 400 points, a piece is 5 * 400 / 20 - 1 = 99 wide and the next one
        // starts at x = 100.
        const auto widths = MemoryBarsLayout::placementWidths(m_places, m_whole, width());
        for (std::size_t i = 0; i < m_places.size(); ++i) {
            // A place without width must not advance x either, or two gaps would stand side by
            // side. The tooltip loop in event() has to skip the same places to stay aligned.
            if (widths[i] <= 0)
                continue;
            painter.fillRect(QRectF(x, 0, widths[i], height()), placeColor(m_places[i].place));
            x += widths[i] + 1;
        }
    }

    bool event(QEvent* event) override
    {
        // Everything but tooltips goes to the base class, which also dispatches paint events to
        // paintEvent.
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        // Qt delivers events of type ToolTip as QHelpEvent, which makes the cast valid.
        auto* help = static_cast<QHelpEvent*>(event);
        double x = 0;
        const auto widths = MemoryBarsLayout::placementWidths(m_places, m_whole, width());
        for (std::size_t i = 0; i < m_places.size(); ++i) {
            if (widths[i] <= 0)
                continue;
            // The right edge is excluded, so the 1-point gap after a piece belongs to no place.
            if (help->pos().x() >= x && help->pos().x() < x + widths[i]) {
                QToolTip::showText(help->globalPos(), TextStyles::plainToolTip(placeText(m_places[i])), this);
                return true;
            }
            x += widths[i] + 1;
        }
        // Reached over a gap or past the last piece: a tooltip still showing for another place is
        // taken down.
        QToolTip::hideText();
        return true;
    }

private:
    std::vector<MemoryBarsLayout::Placement> m_places;
    double m_whole;
};

} // namespace

// `color` and `displayName` are called during later paints and tooltips, so they must not be empty
// and whatever they capture must live as long as the widget.
MemoryStackBar::MemoryStackBar(std::vector<std::pair<std::string, double>> rows, double physical, ColorOf color,
    NameOf displayName, QWidget* parent)
    : QWidget(parent)
    , m_rows(std::move(rows))
    , m_physical(physical)
    , m_color(std::move(color))
    , m_displayName(std::move(displayName))
{
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void MemoryStackBar::setRows(std::vector<std::pair<std::string, double>> rows, double physical)
{
    // Just the rows and the installed amount are compared; a change in what the colour or name
    // function returns does not cause a repaint here.
    if (rows == m_rows && physical == m_physical)
        return;
    m_rows = std::move(rows);
    m_physical = physical;
    update();
}

// `font` must be the one the text is drawn with, since the cut is measured with its metrics.
QString MemoryStackBar::blockText(const QString& name, const QFont& font, double width)
{
    return QFontMetricsF(font).elidedText(name, Qt::ElideRight, width);
}

void MemoryStackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto layout = MemoryBarsLayout::stack(m_rows, m_physical, width());
    // The rounded clip applies to the blocks alone. It must be undone before the marker and the
    // label, which reach outside the band.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, kStackTop, width(), kStackHeight), 6, 6);
    painter.setClipPath(clip);
    const QFont caption = TextStyles::font(TextStyle::caption);
    painter.setFont(caption);
    for (const auto& segment : layout.segments) {
        const QRectF block(segment.x, kStackTop, segment.width, kStackHeight);
        const QColor fill = m_color(segment.name);
        painter.fillRect(block, fill);
        if (segment.named) {
            painter.setPen(inkOn(fill));
            // Leaves 6 points free on either side: a block with 10 % of a 400-point bar is 39 wide
            // and has 27 for its name.
            const QRectF inside = block.adjusted(6, 0, -6, 0);
            painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter,
                blockText(QString::fromStdString(m_displayName(segment.name)), caption, inside.width()));
        }
    }
    painter.restore();
    // Runs from y 12 to 52, so it sticks out 6 points above and below the blocks.
    painter.fillRect(QRectF(layout.markerX, 12, 2, 40), TextStyles::color(Tone::primary));
    painter.setPen(TextStyles::color(Tone::primary));
    const QFont label = TextStyles::font(TextStyle::caption, QFont::DemiBold);
    painter.setFont(label);
    const QFontMetricsF metrics(label);
    // Its top is the view's top: anything drawn above it would be cut off.
    painter.drawText(QPointF(layout.labelX, metrics.ascent()), QString::fromStdString(layout.label));
}

bool MemoryStackBar::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // Binding the loop to a member of the returned Stack keeps the whole temporary alive until the
    // loop ends. The y test leaves the label and the marker's ends without a tooltip.
    for (const auto& segment : MemoryBarsLayout::stack(m_rows, m_physical, width()).segments)
        if (help->pos().x() >= segment.x && help->pos().x() < segment.x + segment.width && help->pos().y() >= kStackTop
            && help->pos().y() < kStackTop + kStackHeight) {
            QToolTip::showText(help->globalPos(),
                TextStyles::plainToolTip(
                    QString::fromStdString(m_displayName(segment.name) + ": " + SystemFormat::bytes(segment.bytes))),
                this);
            return true;
        }
    QToolTip::hideText();
    return true;
}

// Builds the caption, strip and legend once; later readings change texts and widths but create no
// widgets.
MemoryPlacementBar::MemoryPlacementBar(const SystemReadings::Values& latest, QWidget* parent)
    : QWidget(parent)
{
    auto places = MemoryBarsLayout::placements(latest);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* caption = TextStyles::plainLabel(QStringLiteral("Where it sits now"), this);
    TextStyles::apply(*caption, TextStyle::caption, Tone::secondary);
    row->addWidget(caption, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    // The legend wraps onto a second line where a narrow page has no room for its five entries.
    auto* legend = new MenuFlowLayout(nullptr, 12);
    for (const auto& place : places) {
        auto* text = TextStyles::plainLabel(legendText(place), this);
        TextStyles::apply(*text, TextStyle::caption, Tone::secondary);
        // Kept in the order of placements(), which setReadings relies on to find each place's
        // label.
        m_texts.push_back(text);
        legend->addWidget(
            SystemPageBlocks::legendEntry(
                SystemPageBlocks::swatch([place = place.place] { return placeColor(place); }, this), text, 5, this));
    }
    // Stored as a plain QWidget because the header does not know PlacementStrip. setReadings casts
    // it back, so nothing else may be put in m_strip.
    m_strip = new PlacementStrip(places, MemoryBarsLayout::placementWhole(latest), this);
    column->addWidget(m_strip);
    column->addLayout(legend);
    row->addLayout(column, 1);
}

void MemoryPlacementBar::setReadings(const SystemReadings::Values& latest)
{
    auto places = MemoryBarsLayout::placements(latest);
    // Index i means the same place in both lists because placements() has a fixed order; the
    // smaller size bounds the access.
    for (std::size_t i = 0; i < std::min(places.size(), m_texts.size()); ++i)
        // An equal text set again would still ask the layouts above for a new size.
        if (const auto text = legendText(places[i]); m_texts[i]->text() != text)
            m_texts[i]->setText(text);
    // Comes last because it moves `places` away, which the loop above still reads.
    static_cast<PlacementStrip*>(m_strip)->setPlaces(std::move(places), MemoryBarsLayout::placementWhole(latest));
}

} // namespace tallyvane
