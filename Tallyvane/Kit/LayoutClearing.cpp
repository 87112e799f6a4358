#include "Tallyvane/Kit/LayoutClearing.h"

#include <QLayout>
#include <QWidget>

namespace tallyvane {

void clearLayout(QLayout* layout)
{
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget())
            delete widget;
        else if (auto* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

void replaceInLayout(QLayout& layout, QWidget*& part, QWidget* fresh)
{
    // The layout hands back the item that held the old part; it is the caller's to delete.
    QLayoutItem* former = layout.replaceWidget(part, fresh);
    if (!former) {
        delete fresh;
        return;
    }
    delete former;
    delete part;
    part = fresh;
}

} // namespace tallyvane
