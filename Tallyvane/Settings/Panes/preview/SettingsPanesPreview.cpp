// Shows every settings pane, one at a time, in a window titled "Tallyvane settings pane" for the
// desktop test, over a central model and the meter stores in the caller's private home. Reads one
// pane name per line on standard input, shows it, and prints "shown <name> <fits>" once it has
// been painted, where <fits> says whether the pane's content fits the window without scrolling.
// An empty line or the end of input quits. The weather client never leaves the process. Drawn in
// the colour scheme the desktop states, as the program is.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include <unistd.h>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Kit/preview/PreviewWindow.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Settings/Panes/BandwidthSettingsView.h"
#include "Tallyvane/Settings/Panes/MeterAppearanceSettings.h"
#include "Tallyvane/Settings/Panes/ModelSettingsView.h"
#include "Tallyvane/Settings/Panes/SkyloamAboutSettings.h"
#include "Tallyvane/Settings/Panes/WeatherSettingsView.h"
#include "Tallyvane/Weather/preview/WeatherPreviewStage.h"

using namespace tallyvane;

namespace {

// Whether every scroll area of the visible pane shows its whole content.
bool fits(QWidget& pane)
{
    for (auto* scroll : pane.findChildren<QScrollArea*>()) {
        if (!scroll->isVisible() || !scroll->widget())
            continue;
        if (scroll->widget()->minimumSizeHint().height() > scroll->viewport()->height())
            return false;
    }
    return true;
}

// The pane with every scroll area moved to its end once laid out, for a pane taller than the window.
QWidget* scrolledToEnd(QWidget* pane)
{
    QTimer::singleShot(100, pane, [pane] {
        for (auto* scroll : pane->findChildren<QScrollArea*>())
            if (scroll->isVisible())
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
    return pane;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PreviewWindow::useProgramLook(app);
    WeatherPreviewStage stage(DefaultsStore::standardFile(), std::nullopt);
    DefaultsStore& defaults = stage.defaults;
    AppEvents& events = stage.events;
    AppModel& model = stage.model;
    WeatherStore& weather = stage.weather;
    BandwidthModel bandwidth(model);
    UsageStore usage(UsageStore::Services { .model = model, .defaults = defaults, .events = events });
    QObject presentation;
    model.setPresentation(&presentation);

    const WeatherSettingsView::Services weatherServices { weather, model, defaults, events };
    const ModelSettingsView::Services modelsServices { .store = usage, .model = model, .events = events };
    const SkyloamPrivacyFields::Services privacy { .requestPermission
        = [](std::function<void(std::string)> done) { done("Notifications enabled"); } };
    const auto about = [&](std::string section) {
        return new SkyloamAboutSettings({ .model = model, .section = std::move(section), .privacy = privacy });
    };
    const auto tab = [](QWidget* pane, int index) {
        pane->findChild<QTabWidget*>()->setCurrentIndex(index);
        return pane;
    };
    const std::map<std::string, std::function<QWidget*()>> panes {
        { "bandwidth-units", [&] { return tab(new BandwidthSettingsView({ bandwidth }), 0); } },
        { "bandwidth-monitoring", [&] { return tab(new BandwidthSettingsView({ bandwidth }), 1); } },
        { "bandwidth-menubar",
            [&] {
                return new BandwidthSettingsView({ bandwidth, true });
            } },
        { "weather-forecast", [&] { return tab(new WeatherSettingsView(weatherServices), 0); } },
        { "weather-locations", [&] { return tab(new WeatherSettingsView(weatherServices), 1); } },
        { "weather-sources", [&] { return tab(new WeatherSettingsView(weatherServices), 2); } },
        { "weather-sources-end", [&] { return scrolledToEnd(tab(new WeatherSettingsView(weatherServices), 2)); } },
        { "weather-menubar",
            [&] {
                auto services = weatherServices;
                services.menuBarOnly = true;
                return new WeatherSettingsView(services);
            } },
        { "models-behaviour", [&] { return tab(new ModelSettingsView(modelsServices), 0); } },
        { "models-providers", [&] { return tab(new ModelSettingsView(modelsServices), 1); } },
        { "models-history", [&] { return tab(new ModelSettingsView(modelsServices), 2); } },
        { "models-menubar",
            [&] {
                auto services = modelsServices;
                services.menuBarOnly = true;
                return new ModelSettingsView(services);
            } },
        { "about", [&] { return about("about"); } },
        { "about-all", [&] { return about("all"); } },
        { "privacy", [&] { return about("privacy"); } },
        { "appearance",
            [&] {
                return new MeterAppearanceSettings(
                    { .model = model, .meterPane = [&](const std::string& meter) -> QWidget* {
                         if (meter == "bandwidth")
                             return new BandwidthSettingsView({ bandwidth });
                         if (meter == "models")
                             return new ModelSettingsView(modelsServices);
                         return new WeatherSettingsView(weatherServices);
                     } });
            } },
    };

    QWidget window;
    auto* layout = PreviewWindow::column(window, QStringLiteral("Tallyvane settings pane"), 0);
    QPointer<QWidget> shown;
    PreviewWindow::show(window, { 720, 860 });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        std::string name;
        if (!std::getline(std::cin, name) || name.empty()) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        const auto found = panes.find(name);
        if (found == panes.end()) {
            std::printf("unknown %s\n", name.c_str());
            std::fflush(stdout);
            return;
        }
        delete shown.data();
        shown = found->second();
        layout->addWidget(shown);
        shown->show();
        window.raise();
        window.activateWindow();
        // Printed after the pane's first paint has been processed.
        QTimer::singleShot(300, &window, [&, name] {
            std::printf("shown %s %s\n", name.c_str(), shown && fits(*shown) ? "fits" : "scrolls");
            std::fflush(stdout);
        });
    });
    std::printf("ready\n");
    std::fflush(stdout);
    const int status = app.exec();
    delete shown.data();
    model.terminate();
    return status;
}
