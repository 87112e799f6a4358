#pragma once

class QPainter;

namespace tallyvane {

// The pixel ratio of what the painter fills: the screen's, or that of an image a widget is
// rendered into. The painter's device is the widget in both; only its engine knows the image.
double paintedPixelRatio(QPainter& painter);

} // namespace tallyvane
