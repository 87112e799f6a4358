#pragma once

#include <QFont>
#include <QLabel>

#include <string>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

// A word-wrapped plain-text label in one of the shared text styles.
QLabel* plotLabel(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal);

} // namespace tallyvane
