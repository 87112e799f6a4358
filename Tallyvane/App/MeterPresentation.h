#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "MeterCore/AppSettings.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"

namespace tallyvane {

class AppEvents;
class AppModel;
class DefaultsStore;

// The panel face of the program: owns the meters' stores and their status items in one tray, and
// makes the stores announce every presentation change. The delegate drives updateStatusItems
// (at launch, every 2 s and after each presentation change) and calls tearDown at the end.
// Main thread only.
class MeterPresentation : public QObject {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        DefaultsStore& defaults;
        AppEvents& events;
        // Opens the module's settings page in the main window.
        std::function<void(Module)> openSettings;
        // Ends the program.
        std::function<void()> quit;
    };

    explicit MeterPresentation(Services services, QObject* parent = nullptr);
    ~MeterPresentation() override;

    WeatherStore& weather() { return m_weather; }
    StatusItemTray& tray() { return m_tray; }

    void updateStatusItems();
    // Toggles the meter's dropdown as a click on its item would.
    void openPopover(Module module);
    void closePopovers();
    // Closes every dropdown and takes every item out of the panel.
    void tearDown();

private:
    Services m_services;
    WeatherStore m_weather;
    WeatherStatusItem m_weatherItem;
    StatusItemTray m_tray;
};

} // namespace tallyvane
