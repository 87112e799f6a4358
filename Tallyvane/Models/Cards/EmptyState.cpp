/*
 * Lays out one wrapped message inside a faintly filled, borderless rounded panel.
 */
#include "Tallyvane/Models/Cards/EmptyState.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Models/Cards/CardText.h"

namespace tallyvane {

EmptyState::EmptyState(std::string_view text, QWidget* parent)
    : RoundedPanel({ .radius = 8, .fill = [] { return primaryAt(0.05f); }, .border = {} }, parent)
    , m_text(CardText::label(text, TextStyle::caption, Tone::secondary))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    // Wrapping lets a long message grow downwards instead of forcing the panel wider.
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
}

} // namespace tallyvane
