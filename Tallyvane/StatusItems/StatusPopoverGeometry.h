#pragma once

#include <QRect>
#include <QSize>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tallyvane/StatusItems/DropdownPlacement.h"

namespace tallyvane {

class StatusDropdown;

// The developer record of where a dropdown appeared ("--capture-menu-bar-previews"): the item, its
// anchor, the popup and the screens, once as shown and once settled, as
// "cache/popover-geometry/<id>-<phase>.json". Rectangles are in the desktop's logical pixels, y
// growing downwards. Main thread only.
namespace StatusPopoverGeometry {

struct ScreenArea {
    QRect frame;
    QRect available;
};

// One record's occasion, as the tray tells it.
struct Opening {
    // The tray's rectangle of the item; none where the panel tells no geometry.
    std::optional<QRect> button;
    std::string id;
    std::string phase; // "shown" or "settled"
    // The input that opened the dropdown: the tray icon's activation reason ("Trigger",
    // "Context"), or "none" when the program opened it.
    std::string event = "none";
};

struct Measure {
    std::string phase;
    std::optional<QRect> button;
    DropdownPlacement::Anchor anchor;
    QRect popover; // zero while the popup is not shown
    QSize content; // what the content asks for, before any cap
    QRect scrollBar; // empty while the content fits
    std::vector<ScreenArea> screens;
    std::string event = "none";
};

// The JSON object: "phase", "buttonFlipped" (true when the panel told the item's rectangle, whose y
// grows downwards; false when it told none and "button" is all zero), "button", "anchor",
// "anchorWindow", "popover", "contentWidth", "contentHeight", "screens" (each "frame" and
// "visibleFrame"), "belowAnchor" (the popup's top at most 1 px above the anchor's bottom),
// "fullyOnScreen" (inside the anchor's screen grown by 1 px), "insideAvailableArea", "panelEdge",
// "event" (the input that opened the dropdown) and "scrollBar" (all zero while the content fits).
// A rectangle is {"x", "y", "width", "height"}.
nlohmann::json toJson(const Measure& measure);

// The open dropdown as it stands, with the desktop's screens.
Measure measure(const StatusDropdown& dropdown, const Opening& opening);

// Writes the record of an open dropdown into `folder`; does nothing while it is hidden. Failures are
// ignored.
void record(const StatusDropdown& dropdown, const Opening& opening, const std::filesystem::path& folder);

} // namespace StatusPopoverGeometry

} // namespace tallyvane
