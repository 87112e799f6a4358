#pragma once

#include <QPalette>

namespace tallyvane {

// The palette with link colours that read on its own window: a light blue and a light violet on a
// dark window, a deep blue and a deep violet on a light one. A desktop theme's dark palette often
// keeps the toolkit's default dark blue, which all but vanishes on it; the live session and the
// preview pictures both take their links from here, so they show the same colour.
QPalette withReadableLinks(QPalette palette);

} // namespace tallyvane
