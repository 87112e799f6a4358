#pragma once

#include <vector>

class QWidget;

// Screen readers meet a widget's children in the order of its children list, not of its layout:
// a widget added to a layout later, or made again, is met last wherever it is drawn. A view that
// places a widget among its siblings puts it in that order here too.
namespace tallyvane::ReadingOrder {

// Moves `widget` among its siblings to just after `previous` (a sibling), or to the first place
// when `previous` is null; the others keep their order.
void placeAfter(QWidget& widget, const QWidget* previous);

// The widgets, siblings all, in turn after `previous` (or first when it is null).
void placeAfter(const std::vector<QWidget*>& widgets, const QWidget* previous);

} // namespace tallyvane::ReadingOrder
