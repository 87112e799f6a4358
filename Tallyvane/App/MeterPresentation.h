#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "MeterCore/AppSettings.h"
#include "Tallyvane/App/PreviewCapture.h"
#include "Tallyvane/App/ThermalWatch.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthAppDirectory.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthStatusItem.h"
#include "Tallyvane/Models/ModelInsightsCache.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Models/Widgets/ModelsStatusItem.h"
#include "Tallyvane/ModelsUsage/ModelsUsageStores.h"
#include "Tallyvane/Overview/BriefingKeeper.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/System/Widgets/SystemAppIcons.h"
#include "Tallyvane/System/Widgets/SystemMenuController.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"

namespace tallyvane {

class AppEvents;
class AppModel;
class DefaultsStore;
class DesktopApplications;
class DesktopNotifications;
class SleepNotifier;
class SystemMenuPreferences;
class SystemMonitor;

// The panel face of the program: owns the meters' stores and their status items in one tray, and
// makes the stores announce every presentation change. The items are redrawn on the event loop's
// turn after each presentation change; the delegate also drives updateStatusItems at launch and
// every 2 s, and calls tearDown at the end.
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
        // The system meter's store and item choices; none: no system item.
        SystemMonitor* system = nullptr;
        SystemMenuPreferences* systemMenu = nullptr;
        // The bandwidth store logs sleep and wake and says "Internet is back" through these.
        SleepNotifier* sleep = nullptr;
        DesktopNotifications* notifications = nullptr;
        // "--capture-menu-bar-previews": the items' faces are captured once every provider was read.
        bool capturePreviews = false;
    };

    explicit MeterPresentation(Services services, QObject* parent = nullptr);
    ~MeterPresentation() override;

    WeatherStore& weather() { return m_weather; }
    BandwidthModel& bandwidth() { return m_bandwidth; }
    ModelsUsageStores& modelsUsage() { return m_modelsUsage; }
    // The system meter's store; none when the presentation was built without it.
    SystemMonitor* system() const { return m_services.system; }
    SystemMenuPreferences* systemMenu() const { return m_services.systemMenu; }
    UsageStore& usage() { return m_usage; }
    // The overview briefing, stale whenever a store it reads changes and built when read.
    BriefingKeeper& briefing() { return m_briefing; }
    // Application icons by display name, shared by every view that lists applications.
    SystemAppIcons& appIcons() { return m_appIcons; }
    const DesktopApplicationSource& applications() const;
    StatusItemTray& tray() { return m_tray; }

    // Redraws the items, then captures their faces when the launch capture is due.
    void updateStatusItems();
    // Writes "<id>-menu-bar.png" of every item now in the panel into the folder: white on a
    // transparent ground at twice the point size. Failures are skipped.
    void exportMenuBarImages(const std::filesystem::path& folder);
    // Toggles the meter's dropdown as a click on its item would.
    void openPopover(Module module);
    // Toggles the system item's dropdown; nothing without a system item.
    void openSystemMenu();
    // Closes the open dropdowns of the meters; the system item's stays.
    void closePopovers();
    // Closes every dropdown and takes every item out of the panel.
    void tearDown();

    // Every input of the overview briefing as the stores hold them now.
    BriefingSources briefingSources();

private:
    Services m_services;
    WeatherStore m_weather;
    WeatherStatusItem m_weatherItem;
    BandwidthModel m_bandwidth;
    ModelsUsageStores m_modelsUsage;
    std::shared_ptr<DesktopApplications> m_applications;
    BandwidthAppDirectory m_bandwidthApps;
    BandwidthStatusItem m_bandwidthItem;
    UsageStore m_usage;
    ModelsStatusItem m_usageItem;
    SystemAppIcons m_appIcons;
    std::unique_ptr<SystemMenuController> m_systemItem;
    StatusItemTray m_tray;
    PreviewCapture m_capture;
    // The briefing is rebuilt at every change of a store; the models' part at most once a minute
    // while nothing it reads changed.
    ModelInsightsCache m_insights;
    ThermalWatch m_thermal;
    BriefingKeeper m_briefing;
};

} // namespace tallyvane
