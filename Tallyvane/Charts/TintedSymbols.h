#pragma once

#include <QColor>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <string>

class QAbstractButton;
class QLabel;

namespace tallyvane::Symbols {

// Shows the symbol in a label (as its pixmap) or a button (as its icon), `size` device-independent
// pixels, tinted with `colour` and tinted again whenever the widget is told of a palette change: a
// symbol tinted once in the text colour stays black on a window that turned dark.
void showTinted(QLabel& label, std::string name, QSizeF size, std::function<QColor()> colour);
void showTinted(QAbstractButton& button, std::string name, QSizeF size, std::function<QColor()> colour);
// Shows `Symbols::icon(name)` on the button (none for an empty name), asked again at every palette
// change: where the theme has no such icon, our drawing is in the text colour of the moment.
void showIcon(QAbstractButton& button, std::string name);
// The same as the label's pixmap, `size` device-independent pixels.
void showIcon(QLabel& label, std::string name, QSize size);

} // namespace tallyvane::Symbols
