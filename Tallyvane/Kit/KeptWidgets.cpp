/*
 * Refills a box layout with the wanted widgets, and touches nothing when it already holds exactly
 * those in that order.
 */
#include "Tallyvane/Kit/KeptWidgets.h"

#include <QBoxLayout>
#include <QWidget>

namespace tallyvane {

bool placeInOrder(QBoxLayout& layout, const std::vector<QWidget*>& order)
{
    std::vector<QWidget*> current;
    for (int i = 0; i < layout.count(); ++i)
        if (auto* widget = layout.itemAt(i)->widget())
            current.push_back(widget);
    if (current == order)
        return false;
    // Deleting a layout item leaves its widget alive, so the kept ones can be added again below.
    while (auto* item = layout.takeAt(0))
        delete item;
    for (auto* widget : current)
        if (std::ranges::find(order, widget) == order.end())
            widget->hide();
    for (auto* widget : order) {
        layout.addWidget(widget);
        widget->show();
        widget->raise();
    }
    return true;
}

} // namespace tallyvane
