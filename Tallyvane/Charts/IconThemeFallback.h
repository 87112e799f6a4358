#pragma once

namespace tallyvane::IconThemeFallback {

// Makes Qt fall back to a full icon theme where the desktop names none: the first installed of
// the themes the program's freedesktop names are found in (Adwaita, Breeze). A plain session (a
// bare window manager, where Qt takes hicolor, which holds only applications' own icons) would
// otherwise find no "utilities-terminal" or "go-down" at all, and every view would draw its own
// stand-in. Leaves a desktop's own full fallback theme as it is. Called once as the application
// starts, before any icon is looked up: a theme read once keeps the fallback it was read with.
void install();

} // namespace tallyvane::IconThemeFallback
