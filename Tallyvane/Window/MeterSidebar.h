#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tallyvane/Window/FrameState.h"

namespace tallyvane {

// The pages the detail column can show.
enum class FramePage { overview, weather, bandwidth, models, system, settings };

struct SidebarRow {
    std::string id;
    std::string title;
    std::string symbol; // the icon tile's symbol; empty for indented rows
    std::string colorKey; // the tile's palette colour ("gray" is the desktop's grey); empty for none
    bool indented = false; // 30 points in from the leading edge
    std::string tooltip;
    bool currentLocation = false; // shows the location symbol after the name
    bool providerDot = false; // a 7 x 7 dot in the provider's chart colour before the name
};

// What picking a row asks of the central model, the defaults and the weather store, in order:
// the models page first, then the settings or the selection, then the weather place.
struct SidebarPick {
    std::optional<std::string> modelsPage;
    std::optional<std::string> openSettings;
    std::optional<std::string> selection;
    std::optional<std::string> selectLocation;
    bool operator==(const SidebarPick&) const = default;
};

// The sidebar as a value: its rows and the two halves of its selection binding.
namespace MeterSidebar {

// The two sections of the sidebar.
std::vector<std::vector<SidebarRow>> rows(const FrameState& state);
// The highlighted row's identifier (it may match no row).
std::string selectedRow(const FrameState& state);
SidebarPick selectRow(const FrameState& state, std::string_view identifier);
// The page shown for a selection key; the overview for any key it does not know.
FramePage page(std::string_view selection);
// The detail column's title.
std::string pageTitle(const FrameState& state);
// "accounts" is an alias of the settings page on its Accounts category.
std::optional<std::string> settingsAlias(std::string_view selection);
// The upper-case canonical form of a UUID text, or nothing when it is not one.
std::optional<std::string> canonicalUUID(std::string_view text);

} // namespace MeterSidebar
} // namespace tallyvane
