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
    const bool shown = !part->isHidden();
    // The layout hands back the item that held the old part; it is the caller's to delete.
    QLayoutItem* former = layout.replaceWidget(part, fresh);
    if (!former) {
        delete fresh;
        return;
    }
    delete former;
    delete part;
    part = fresh;
    // On screen the layout would show the newcomer only on a later turn of the event loop: until
    // then it is left out of the layout and of any picture taken, a hole where the part stood.
    if (shown && !fresh->testAttribute(Qt::WA_WState_ExplicitShowHide))
        fresh->show();
}

} // namespace tallyvane
