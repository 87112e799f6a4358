#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallyvane {

// A saved weather place as the sidebar lists it; `id` is the upper-case UUID text.
struct SidebarPlace {
    std::string id;
    std::string name;
    std::string subtitle;
    bool isCurrentLocation = false;
};

// An AI provider identity of the models page: a ModelKind's raw value and display name.
struct SidebarProvider {
    std::string rawValue;
    std::string displayName;
};

// What the frame reads from the central model, the weather store and the defaults at every redraw.
struct FrameState {
    std::string selection = "overview";
    std::string settingsSection = "general";
    std::string modelsPage = "all"; // "window.models.page"
    std::optional<std::string> placeName; // the weather place of the settings
    std::vector<SidebarPlace> places; // the weather store's saved places, in stored order
    std::optional<std::string> selectedPlaceId;
    std::vector<SidebarProvider> providers; // ModelKind.all, in order
};

} // namespace tallyvane
