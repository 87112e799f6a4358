#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

#include "Tallyvane/Charts/TextStyles.h"

// The few text and symbol pieces every models dashboard view is made of.
namespace tallyvane::CardText {

QString qtext(std::string_view text);
// Plain text (outside text never reads as markup) in a shared style.
QLabel* label(std::string_view text, TextStyle style, Tone tone = Tone::primary, QFont::Weight weight = QFont::Normal);
// The application font at a size given in points of the layout (one point one pixel).
QFont sizedFont(int points, QFont::Weight weight = QFont::Normal);
QLabel* sizedLabel(std::string_view text, int points, Tone tone, QFont::Weight weight = QFont::Normal);
// A label holding a symbol `side` points square, tinted in `color` again at every palette change.
QLabel* symbolLabel(std::string_view name, int side, std::function<QColor()> color);

} // namespace tallyvane::CardText
