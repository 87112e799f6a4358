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
    // Not a checkable button: a style draws a checked one as chosen (pressed or in the accent), and
    // the opened title must stay a caption in the secondary tone like the notes under it.
    m_toggle->setAutoRaise(true);
    m_toggle->setAccessibleDescription(QStringLiteral("Collapsed"));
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
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        m_toggle->setArrowType(m_expanded ? Qt::DownArrow : Qt::RightArrow);
        m_toggle->setAccessibleDescription(m_expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
        m_content->setVisible(m_expanded);
    });
}

bool ReadingNotes::isExpanded() const
{
    return m_expanded;
}

} // namespace tallyvane
