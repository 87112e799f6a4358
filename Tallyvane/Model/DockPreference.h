#pragma once

namespace tallyvane {

class DefaultsStore;

// "app.showInDock": kept, stored and announced like elsewhere; Linux desktops have no Dock, so
// it decides nothing beyond showing the main window when it changes.
namespace DockPreference {

inline constexpr const char* kKey = "app.showInDock";

// The stored Boolean; false when nothing (or no Boolean) is stored.
bool showInDock(const DefaultsStore& defaults);

} // namespace DockPreference
} // namespace tallyvane
