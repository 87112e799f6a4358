#include "Tallyvane/Charts/ReadingNotes.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

ReadingNotes::ReadingNotes(QWidget* content, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_toggle(new QToolButton(this))
    , m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_toggle->setText(title);
    m_toggle->setCheckable(true);
    m_toggle->setChecked(false);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    TextStyles::apply(*m_toggle, TextStyle::caption, Tone::secondary);
    layout->addWidget(m_toggle);
    m_content->setParent(this);
    // The whole group reads as notes, whatever style the texts were made in.
    auto labels = m_content->findChildren<QLabel*>();
    if (auto* label = qobject_cast<QLabel*>(m_content))
        labels.append(label);
    for (auto* label : labels) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
    }
    layout->addWidget(m_content);
    m_content->setVisible(false);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool expanded) {
        m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        m_content->setVisible(expanded);
    });
}

bool ReadingNotes::isExpanded() const
{
    return m_toggle->isChecked();
}

} // namespace tallyvane
