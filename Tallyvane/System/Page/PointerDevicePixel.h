#pragma once

#include <optional>

class QWidget;

namespace tallyvane {

// The left side of the device pixel the pointer is over, in `widget`'s points, asked of the X
// server: Qt on X11 hands widgets the pointer rounded to whole points, so at 2x every other device
// pixel would be out of reach. None off X11, at one pixel a point, or when the server's answer is
// not the pixel the event's `position` was rounded from (the pointer has moved on since).
std::optional<double> pointerDevicePixelX(const QWidget& widget, double position);

} // namespace tallyvane
