#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSizeF>

#include <string_view>

namespace tallyvane::Symbols {

// Whether a symbol name is known (a theme icon or a drawing of our own stands behind it).
bool has(std::string_view name);

// The symbol as an icon: the freedesktop theme icon when the theme has one, else our own drawing.
// A null icon for an unknown name; callers fall back as their view says.
QIcon icon(std::string_view name);

// The symbol drawn into a transparent image of `size` (device-independent pixels at `pixelRatio`)
// and tinted with `color`, so it follows the text colour like a template image. A null image for
// an unknown name.
QImage tinted(std::string_view name, QSizeF size, qreal pixelRatio, const QColor& color);

// The symbol as `icon` chooses it, drawn at `size` in `color`: the theme icon's shape where the
// theme has one, else our own drawing at that very size (a scaled-down icon blurs a thin stroke).
QImage themedTinted(std::string_view name, QSizeF size, qreal pixelRatio, const QColor& color);

} // namespace tallyvane::Symbols
