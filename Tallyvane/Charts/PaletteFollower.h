#pragma once

#include <functional>

class QWidget;

namespace tallyvane::PaletteFollower {

// What a widget shows in a colour of the palette: its text colour, its symbol, or content built with
// colours read from the palette (a chart's marks in a text tone).
enum class Aspect { textColour, symbol, content };

// Runs `apply` now and again whenever `widget` is told of a palette change, in place of what was
// given for the same aspect before. Whatever is copied out of the palette when a view is built
// (a text colour, a tinted pixmap) would otherwise stay light or dark after the desktop switches.
void follow(QWidget& widget, Aspect aspect, std::function<void()> apply);
// The aspect no longer follows the palette.
void stop(QWidget& widget, Aspect aspect);

} // namespace tallyvane::PaletteFollower
