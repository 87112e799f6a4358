#include "Tallyvane/App/RootView.h"

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/App/AppFrameHost.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Window/RootView.h"

namespace tallyvane {

QWidget* makeRootView(AppModel& model, DefaultsStore& defaults, AppEvents& events)
{
    auto* host = new AppFrameHost(model, defaults);
    auto* view = new RootView(*host);
    host->setParent(view);
    QObject::connect(&model, &AppModel::changed, view, [view](AppModelField field) {
        if (field == AppModelField::selection || field == AppModelField::settingsSection
            || field == AppModelField::settings || field == AppModelField::presentationReady)
            view->reload();
    });
    QObject::connect(&defaults, &DefaultsStore::changed, view, [view](const QString& key) {
        if (key == QStringLiteral("window.models.page"))
            view->reload();
    });
    QObject::connect(&events, &AppEvents::meterWindowCommand, view, &RootView::handleCommand);
    return view;
}

} // namespace tallyvane
