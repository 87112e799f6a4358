#include "Tallyvane/App/RootView.h"

#include <QTimer>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/App/AppFrameHost.h"
#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/Page/WeatherWorkspace.h"
#include "Tallyvane/Window/RootView.h"

namespace tallyvane {

namespace {

// The meters' pages; the frame builds each once, after the presentation exists. A page hands its
// commands to the frame it sits in, so it is asked again whenever they change.
RootView::PageFactory pageFactory(AppModel& model, DefaultsStore& defaults)
{
    return [&model, &defaults](FramePage page) -> QWidget* {
        auto* presentation = qobject_cast<MeterPresentation*>(model.presentation());
        if (page != FramePage::weather || !presentation)
            return nullptr;
        auto* weather
            = new WeatherWorkspace({ .model = model, .store = presentation->weather(), .defaults = defaults });
        const auto publish = [weather] {
            for (QWidget* ancestor = weather->parentWidget(); ancestor; ancestor = ancestor->parentWidget())
                if (auto* view = qobject_cast<RootView*>(ancestor)) {
                    view->setPageActions(FramePage::weather, weather->actions());
                    return;
                }
        };
        QObject::connect(weather, &WeatherWorkspace::actionsChanged, weather, publish);
        QTimer::singleShot(0, weather, publish);
        return weather;
    };
}

} // namespace

QWidget* makeRootView(AppModel& model, DefaultsStore& defaults, AppEvents& events)
{
    auto* host = new AppFrameHost(model, defaults);
    auto* view = new RootView(*host, pageFactory(model, defaults));
    host->setParent(view);
    QObject::connect(&model, &AppModel::changed, view, [view](AppModelField field) {
        if (field == AppModelField::selection || field == AppModelField::settingsSection
            || field == AppModelField::settings || field == AppModelField::presentationReady)
            view->reload();
    });
    QObject::connect(&defaults, &DefaultsStore::changed, view, [view](const QString& key) {
        // The saved weather places are stored on every change of the list.
        if (key == QStringLiteral("window.models.page") || key == QStringLiteral("weather.locations"))
            view->reload();
    });
    QObject::connect(&events, &AppEvents::meterWindowCommand, view, &RootView::handleCommand);
    return view;
}

} // namespace tallyvane
