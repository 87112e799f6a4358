#pragma once

#include <QColor>
#include <QPalette>

namespace tallyvane {

// Body text reads from this contrast on.
inline constexpr double kReadableContrast = 4.5;

// The secondary tone of `text` on `ground`: the text faded to 0.55, less where that would read under
// `kReadableContrast` (a desktop's softer greys) on the ground or on the panels laid over it. Taken from the palette in
// force, light or dark, whatever colour scheme the desktop states.
QColor secondaryTone(QColor text, const QColor& ground);
// Of a palette: its window text on its window.
QColor secondaryTone(const QPalette& palette);

} // namespace tallyvane
