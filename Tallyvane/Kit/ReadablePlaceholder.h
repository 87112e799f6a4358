#pragma once

#include <QPalette>

namespace tallyvane {

// The palette with its fields' placeholders in its own secondary tone on its fields, which reads at
// 4.5:1. The toolkit's default is the text at half strength (4:1 on white), and a desktop theme that
// states no placeholder colour leaves the light palette's one in a dark palette, near black on a
// dark field. The desktop's palettes and the program's own both take their placeholders from here.
QPalette withReadablePlaceholder(QPalette palette);

} // namespace tallyvane
