#pragma once

#include <QString>

class QWidget;

namespace tallyvane::AccessibleElement {

// Presents the widget to assistive technology as one element: its accessible name stands for its
// parts, which are no longer offered one by one. Call before anything is set on the widget that
// assistive technology hears of (its accessible name): that creates its interface.
void combine(QWidget& widget);

// Gives the widget an accessibility value (a disclosure's "Expanded" or "Collapsed"), read as the
// value and not as a description; announces a change.
void setValue(QWidget& widget, const QString& value);

} // namespace tallyvane::AccessibleElement
