/*
 * Builds a dropdown's footer: a divider above a row with the refresh button on the left and the
 * open link on the right. The constructor wires both buttons once; later the status text changes
 * through setUpdated, and setRefreshSymbol is the callback given to PaletteFollower for drawing
 * the arrow. The clock is held by reference and must outlive the footer, while the calendar is
 * copied.
 */
#include "Tallyvane/Kit/MenuFooter.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/MenuKitRules.h"

namespace tallyvane {

MenuFooter::MenuFooter(
    Content content, const Clock& clock, const Calendar& calendar, ClockText::HourCycle cycle, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_calendar(calendar)
    , m_cycle(cycle)
    , m_refresh(new QToolButton(this))
    , m_open(new QPushButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The dropdowns' own faint rule, not the text colour: the footer is one more section.
    layout->addWidget(DashboardParts::divider(this));

    auto* row = new QHBoxLayout;
    m_refresh->setAutoRaise(true);
    // Safe to call this early only because the button, clock, calendar and cycle are set in the
    // initialiser list.
    setUpdated(content.updated);
    TextStyles::apply(*m_refresh, TextStyle::caption, Tone::secondary);
    if (content.refresh) {
        PaletteFollower::follow(*m_refresh, PaletteFollower::Aspect::symbol, [this] { setRefreshSymbol(); });
        m_refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_refresh->setToolTip(QStringLiteral("Refresh now"));
        // The lambda copies the callback because `content` is gone once the constructor returns.
        // With `this` as context, the connection ends with the footer.
        connect(m_refresh, &QToolButton::clicked, this, [refresh = content.refresh] { refresh(); });
    } else {
        // With nothing to call, the button serves as a plain status label.
        m_refresh->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_refresh->setEnabled(false);
    }
    row->addWidget(m_refresh);
    row->addStretch(1);

    m_open->setFlat(true);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setText(
        TextStyles::plainButtonText(QStringLiteral("Open ") + content.openTitle + QStringLiteral(" \u203A")));
    m_open->setFont(TextStyles::font(TextStyle::caption));
    TextStyles::applyColor(*m_open, QPalette::Link);
    // Calling an empty std::function throws, so the click is connected only when there is a
    // target.
    if (content.open)
        connect(m_open, &QPushButton::clicked, this, [open = content.open] { open(); });
    row->addWidget(m_open);
    layout->addLayout(row);
}

// The theme's refresh icon would bring the theme's colours: the arrow is drawn in the label's own
// tone, as tall as the caption 2 text, at one and two pixels a point (each drawn, never resampled).
void MenuFooter::setRefreshSymbol()
{
    // Measured at each call together with the tone, so every redraw uses the font and colour of
    // that moment.
    const qreal side = QFontMetricsF(TextStyles::font(TextStyle::caption2)).height();
    const QColor tone = TextStyles::color(Tone::secondary);
    QIcon symbol;
    for (const qreal ratio : { 1.0, 2.0 })
        symbol.addPixmap(QPixmap::fromImage(Symbols::tinted("arrow.clockwise", QSizeF(side, side), ratio, tone)));
    m_refresh->setIcon(symbol);
    // QSize holds whole numbers, so a fractional height is rounded up: 13.4 becomes 14.
    m_refresh->setIconSize(QSize(int(std::ceil(side)), int(std::ceil(side))));
}

// Changes the text alone; the arrow and the enabled state stay as the constructor chose them. The
// age is measured against the clock at the moment of the call.
void MenuFooter::setUpdated(std::optional<Date> updated, std::string_view withoutReading)
{
    m_refresh->setText(QString::fromStdString(
        MenuKitRules::footerStatus(updated, m_clock.now(), m_calendar, m_cycle, withoutReading)));
}

} // namespace tallyvane
