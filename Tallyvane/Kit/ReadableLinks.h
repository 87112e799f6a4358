#pragma once

#include <QPalette>

namespace tallyvane {

// The palette with link colours that read on its own window: a light blue and a light violet on a
// dark window, a deep blue and a deep violet on a light one. A desktop theme's dark palette often
// keeps the toolkit's default dark blue, which all but vanishes on it; the live session and the
// preview pictures both take their links from here, so they show the same colour.
QPalette withReadableLinks(QPalette palette);

// The palette's own link colour, moved until it reads at 4.5:1 on the palette's window, cards and fields:
// for a link drawn in whatever palette is in force, which a desktop may hand over without our
// style's polish (a dark scheme that names no link colour leaves the toolkit's pure blue).
QColor readableLink(const QPalette& palette);

} // namespace tallyvane
