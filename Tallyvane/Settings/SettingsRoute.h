#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Tallyvane/Settings/SettingsContext.h"

namespace tallyvane {

struct ModelKind;

// The pane a settings section shows, and the texts of the workspace's four confirmations. Pure.
enum class SettingsPane { general, menuBar, accounts, system, weather, bandwidth, models, privacy, about };

namespace SettingsRoute {

// The pane of the section, compared exactly; any id no pane has shows the general pane.
SettingsPane pane(std::string_view section);
// The section to store once the page is on screen: "general" when no settings category has this
// id, none when it is one of them.
std::optional<std::string> repaired(std::string_view section);

// "Disconnect Claude · Work from Tallyvane?"; "provider" in place of a name without a kind.
SettingsConfirmation disconnect(const std::optional<ModelKind>& kind);
SettingsConfirmation clearTraffic();
SettingsConfirmation clearSpeedTests();
SettingsConfirmation clearSystemHistory();

} // namespace SettingsRoute
} // namespace tallyvane
