/*
 * Builds the main window's content: a frame that asks a factory for its pages, each put together
 * from the stores of the model's current presentation. Before a presentation exists the factory
 * gives no page, so the frame is reloaded once the model reports it ready. A finished page passes
 * its commands up to the frame by searching its parents, which works only after the frame has
 * taken it in. The same factory also makes a single page on its own.
 */
#include "Tallyvane/App/RootView.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/App/AppFrameHost.h"
#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/App/OverviewPageFactory.h"
#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/Page/ModelsWorkspace.h"
#include "Tallyvane/Overview/Page/OverviewView.h"
#include "Tallyvane/Settings/SettingsDialogs.h"
#include "Tallyvane/Settings/SettingsWorkspace.h"
#include "Tallyvane/System/Analysis/SystemMeasurements.h"
#include "Tallyvane/System/Analysis/WiFiAnalysisView.h"
#include "Tallyvane/System/Page/SystemWorkspace.h"
#include "Tallyvane/Weather/Page/WeatherWorkspace.h"
#include "Tallyvane/Window/RootView.h"

namespace tallyvane {

namespace {

// Hands a page's commands to the frame it sits in, now and whenever they change.
template <class Page> void publishActions(Page* page, FramePage which)
{
    // The nearest RootView above the page gets the commands; a page standing outside such a frame
    // finds none, and nothing happens.
    const auto publish = [page, which] {
        for (QWidget* ancestor = page->parentWidget(); ancestor; ancestor = ancestor->parentWidget())
            if (auto* view = qobject_cast<RootView*>(ancestor)) {
                view->setPageActions(which, page->actions());
                return;
            }
    };
    // Pages without the signal still compile, and hand over their commands just once.
    if constexpr (requires { &Page::actionsChanged; })
        QObject::connect(page, &Page::actionsChanged, page, publish);
    // The page is given no parent while the factory runs, so a direct call would find no frame.
    // The zero timer waits for the event loop, and is dropped if the page is deleted first.
    QTimer::singleShot(0, page, publish);
}

// The Wi-Fi link page the bandwidth network page embeds; none without the system meter.
std::function<QWidget*(Date, Date)> wifiView(SystemMonitor* system)
{
    if (!system)
        return {};
    // The monitor is held by plain pointer, so it must outlive the returned function.
    return [system](Date start, Date end) -> QWidget* { return new WiFiAnalysisView(*system, start, end); };
}

void moveWifiView(QWidget* page, Date start, Date end)
{
    // The embedded page comes back as a plain QWidget; one of another class, or null, is left
    // alone.
    if (auto* wifi = qobject_cast<WiFiAnalysisView*>(page))
        wifi->setPeriod(start, end);
}

// The bandwidth page over the presentation's stores; `shown`: the page it keeps to.
BandwidthAnalysisView* bandwidthView(AppModel& model, DefaultsStore& defaults, AppEvents& events,
    MeterPresentation& presentation, std::optional<std::string> shown = std::nullopt)
{
    return new BandwidthAnalysisView({ .model = model,
        .store = presentation.bandwidth(),
        .defaults = defaults,
        .system = presentation.system(),
        .events = &events,
        .wifiView = wifiView(presentation.system()),
        .wifiPeriod = moveWifiView,
        .page = std::move(shown) });
}

// The settings over the presentation's stores, asking with the desktop's own dialogs.
SettingsContext settingsContext(AppModel& model, DefaultsStore& defaults, AppEvents& events,
    const SettingsPaneSlots& panes, MeterPresentation& presentation)
{
    return { .model = model,
        .defaults = defaults,
        .events = events,
        .panes = panes,
        .weather = &presentation.weather(),
        .bandwidth = &presentation.bandwidth(),
        .usage = &presentation.usage(),
        .localUsage = &presentation.modelsUsage().localUsage(),
        .system = presentation.system(),
        .systemMenu = presentation.systemMenu(),
        .confirm = SettingsDialogs::confirm,
        .exportPanels = AnalysisExport::desktopPanels };
}

// The meters' pages; the frame builds each once, after the presentation exists. A page hands its
// commands to the frame it sits in, so it is asked again whenever they change.
RootView::PageFactory pageFactory(
    AppModel& model, DefaultsStore& defaults, AppEvents& events, const SettingsPaneSlots& panes)
{
    // The captures refer to the caller's own objects, not to pageFactory's parameters, so they
    // stay good after it returns, as long as those objects outlive the frame.
    return [&model, &defaults, &events, &panes](FramePage page) -> QWidget* {
        // Looked up at each call, not captured: the factory may be made before the presentation
        // is.
        auto* presentation = qobject_cast<MeterPresentation*>(model.presentation());
        if (!presentation)
            return nullptr;
        if (page == FramePage::bandwidth) {
            auto* bandwidth = bandwidthView(model, defaults, events, *presentation);
            publishActions(bandwidth, page);
            return bandwidth;
        }
        // Without a system meter this falls through the tests below to the last one: system is not
        // weather, so the answer is null.
        if (page == FramePage::system && presentation->system()) {
            SystemMonitor& monitor = *presentation->system();
            auto* system = new SystemWorkspace({ .monitor = monitor,
                .defaults = defaults,
                .displayName =
                    [presentation = QPointer<MeterPresentation>(presentation)](const std::string& name) {
                        // Once the presentation is gone the raw name stands in for the display
                        // name.
                        return presentation ? presentation->appIcons().displayName(name) : name;
                    },
                .openSettings = [&model] { model.openSettings("system"); },
                .exportMeasurements =
                    [&monitor] {
                        SystemMeasurements::exportSystemMeasurements(
                            monitor, AnalysisExport::desktopPanels(QApplication::activeWindow()));
                    } });
            publishActions(system, page);
            return system;
        }
        if (page == FramePage::models) {
            auto* models = new ModelsWorkspace({ .model = model,
                .store = presentation->usage(),
                .local = presentation->modelsUsage().localUsage(),
                .defaults = defaults });
            publishActions(models, page);
            return models;
        }
        if (page == FramePage::overview) {
            QWidget* overview = makeOverviewPage(model, defaults, *presentation);
            // makeOverviewPage returns a plain QWidget, while publishActions needs the type with
            // actions(); a widget of another class is returned without its commands published.
            if (auto* view = qobject_cast<OverviewView*>(overview))
                publishActions(view, page);
            return overview;
        }
        if (page == FramePage::settings)
            return new SettingsWorkspace(settingsContext(model, defaults, events, panes, *presentation));
        if (page != FramePage::weather)
            return nullptr;
        auto* weather
            = new WeatherWorkspace({ .model = model, .store = presentation->weather(), .defaults = defaults });
        publishActions(weather, page);
        return weather;
    };
}

} // namespace

QWidget* makeMeterPage(
    AppModel& model, DefaultsStore& defaults, AppEvents& events, const SettingsPaneSlots& panes, FramePage page)
{
    return pageFactory(model, defaults, events, panes)(page);
}

QWidget* makeBandwidthPage(AppModel& model, DefaultsStore& defaults, AppEvents& events, const std::string& page)
{
    auto* presentation = qobject_cast<MeterPresentation*>(model.presentation());
    // Skips publishActions, so the frame's commands are not set from this view.
    return presentation ? bandwidthView(model, defaults, events, *presentation, page) : nullptr;
}

QWidget* makeRootController(AppModel& model, DefaultsStore& defaults, AppEvents& events, const SettingsPaneSlots& panes)
{
    auto* host = new AppFrameHost(model, defaults);
    auto* view = new RootView(*host, pageFactory(model, defaults, events, panes));
    // The host had to exist before the view that takes it by reference; as the view's child it is
    // deleted with it, after RootView's own destructor has run.
    host->setParent(view);
    // With the view as context the connection ends when the view is deleted, so a view replaced
    // after a close is not called again.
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
