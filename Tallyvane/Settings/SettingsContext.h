#pragma once

#include <functional>

#include "Tallyvane/Kit/AnalysisExport.h"

class QWidget;

namespace tallyvane {

class AppEvents;
class AppModel;
class BandwidthModel;
class DefaultsStore;
class LocalUsageStore;
class SettingsPaneSlots;
class SystemMenuPreferences;
class SystemMonitor;
class UsageStore;
class WeatherStore;

// A confirmation the settings ask before a destructive action: its title, the destructive
// button's title and an optional message. Cancelling is always offered.
struct SettingsConfirmation {
    std::string title;
    std::string destructiveButton;
    std::string message; // empty: none
    bool operator==(const SettingsConfirmation&) const = default;
};

// What the settings panes are built over. The meter stores belong to the presentation, which the
// central model holds weakly: the workspace builds no pane while it is gone. Main thread only.
struct SettingsContext {
    AppModel& model;
    DefaultsStore& defaults;
    AppEvents& events;
    // The panes other parts of the program supply.
    const SettingsPaneSlots& panes;
    WeatherStore* weather = nullptr;
    BandwidthModel* bandwidth = nullptr;
    UsageStore* usage = nullptr;
    LocalUsageStore* localUsage = nullptr;
    SystemMonitor* system = nullptr;
    SystemMenuPreferences* systemMenu = nullptr;
    // Asks for the confirmation; true only when the destructive button was pressed.
    std::function<bool(const SettingsConfirmation&, QWidget* parent)> confirm;
    // The save and error panels of the CSV exports.
    std::function<AnalysisExport::Panels(QWidget* parent)> exportPanels;
};

} // namespace tallyvane
