#pragma once

#include <QFont>

#include <string>

#include "Tallyvane/Charts/TextStyles.h"

class QLabel;
class QWidget;

// Fonts given in points of a 13-point body text, scaled to the desktop's font, for views whose
// layout names exact sizes.
namespace tallyvane::PointFont {

QFont font(double points, QFont::Weight weight = QFont::Normal);
// A plain-text label (never markup) in that font and tone.
QLabel* label(const std::string& text, double points, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal);

} // namespace tallyvane::PointFont
