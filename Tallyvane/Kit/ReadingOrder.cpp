/*
 * Reorders a parent's children list through stacking calls, so overlapping siblings also change
 * which is painted on top.
 */
#include "Tallyvane/Kit/ReadingOrder.h"

#include <QWidget>

namespace tallyvane::ReadingOrder {

void placeAfter(QWidget& widget, const QWidget* previous)
{
    // The widget must already have a parent.
    const QObjectList& siblings = widget.parentWidget()->children();
    // Windows among the children are not read as part of the parent.
    for (auto i = previous ? siblings.indexOf(previous) + 1 : 0; i < siblings.size(); ++i)
        if (auto* next = qobject_cast<QWidget*>(siblings[i]); next && next != &widget && !next->isWindow()) {
            // Directly under the next sibling widget means just after `previous` in the list.
            widget.stackUnder(next);
            return;
        }
    widget.raise();
}

void placeAfter(const std::vector<QWidget*>& widgets, const QWidget* previous)
{
    for (QWidget* widget : widgets) {
        placeAfter(*widget, previous);
        // Each placed widget anchors the next: a and b after p give p, a, b.
        previous = widget;
    }
}

} // namespace tallyvane::ReadingOrder
