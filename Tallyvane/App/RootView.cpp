#include "Tallyvane/App/RootView.h"

#include <QLabel>

namespace tallyvane {

// A plain page until the window frame with its sidebar and pages takes its place.
QWidget* makeRootView(AppModel&)
{
    auto* page = new QLabel(QStringLiteral("Tallyvane is collecting in the background."));
    page->setAlignment(Qt::AlignCenter);
    return page;
}

} // namespace tallyvane
