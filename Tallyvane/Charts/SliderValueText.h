#pragma once

#include <QString>

class QSlider;

namespace tallyvane::SliderValueText {

// Gives a slider the text assistive technology reads as its value (the time or reading it stands
// on) in place of Qt's bare position, and announces a change; the slider is still moved by its
// position. AT-SPI passes on only the position as a value, so the text is also the description.
void set(QSlider& slider, const QString& value);

} // namespace tallyvane::SliderValueText
