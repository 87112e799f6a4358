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

} // namespace tallyvane
