#include "Tallyvane/Kit/MenuFooter.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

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
    setUpdated(content.updated);
    TextStyles::apply(*m_refresh, TextStyle::caption, Tone::tertiary);
    if (content.refresh) {
        m_refresh->setIcon(Symbols::icon("arrow.clockwise"));
        m_refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_refresh->setToolTip(QStringLiteral("Refresh now"));
        connect(m_refresh, &QToolButton::clicked, this, [refresh = content.refresh] { refresh(); });
    } else {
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
    TextStyles::applyColor(*m_open, palette().color(QPalette::Link));
    if (content.open)
        connect(m_open, &QPushButton::clicked, this, [open = content.open] { open(); });
    row->addWidget(m_open);
    layout->addLayout(row);
}

void MenuFooter::setUpdated(std::optional<Date> updated)
{
    m_refresh->setText(QString::fromStdString(MenuKitRules::footerStatus(updated, m_clock.now(), m_calendar, m_cycle)));
}

} // namespace tallyvane
