#pragma once

#include <QPalette>

namespace tallyvane {

// The looks the developer's Window menu puts the whole program under for review.
enum class ReviewAppearance { light, dark, increasedContrastLight, increasedContrastDark };

// The application palette of a look: light is the style's own, dark the one the preview pictures
// are drawn under; their increased-contrast forms put pure text on a pure ground and draw every
// edge in the text's colour.
QPalette reviewPalette(ReviewAppearance appearance);

} // namespace tallyvane
