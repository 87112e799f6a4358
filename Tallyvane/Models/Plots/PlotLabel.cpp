/*
 * Turns UTF-8 text into a parented plain label, applies the shared style, then switches on word
 * wrap.
 */
#include "Tallyvane/Models/Plots/PlotLabel.h"

namespace tallyvane {

QLabel* plotLabel(const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone, weight);
    label->setWordWrap(true);
    return label;
}

} // namespace tallyvane
