#pragma once

namespace tallyvane::MenuDropdown {

// Every dropdown page is this wide; the status-item popups, the preview export and the system
// dropdown take their width from here.
inline constexpr int width = 320;
// Vertical spacing between the blocks of a page, and the padding around them.
inline constexpr int spacing = 12;
inline constexpr int contentWidth = width - 2 * spacing;

} // namespace tallyvane::MenuDropdown
