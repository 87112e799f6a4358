#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QImage>

#include "MeterCore/Clock.h"
#include "Tallyvane/StatusItems/StatusItem.h"
#include "Tallyvane/System/SystemMenuFigures.h"

namespace tallyvane {

class DefaultsStore;
class PanelIcon;
class StatusDropdown;
class StatusItemTray;
class SystemAppIcons;
class SystemMenuPreferences;
class SystemMonitor;

// The system meter in the panel: CPU and memory drawn in the chosen style, the three-line tooltip
// and the dropdown of tiles, top applications and chips. Both clicks toggle the dropdown; it has
// no context menu. Hiding it stops no monitoring. The panel icon and the dropdown belong to the
// tray, which does the same for every meter; the dropdown members here ask it. Main thread only.
class SystemMenuController : public StatusItem {
public:
    // The item's accessible name.
    static constexpr const char* kName = "Pulsewell";

    struct Services {
        SystemMonitor& monitor;
        SystemMenuPreferences& preferences;
        DefaultsStore& defaults;
        SystemAppIcons& icons;
        const Clock& clock = Clock::system();
        // The tray the item is added to; without one the dropdown members do nothing.
        StatusItemTray* tray = nullptr;
    };

    explicit SystemMenuController(Services services);

    std::string id() const override { return "system"; }
    std::string title() const override { return kName; }
    bool visible() const override;
    bool hasContextMenu() const override { return false; }
    // The signature of the figures and the tooltip's swap, whose rounding differs.
    std::string renderKey(const StatusItemContext& context) const override;
    StatusItemFace render(const StatusItemContext& context) const override;
    QWidget* makeDropdown(const StatusDropdownHooks& hooks) override;
    // The monitors refresh themselves; the item has no refresh of its own.
    void refresh() override { }

    SystemMenuFigures figures(const StatusItemContext& context) const;

    // The icon standing for the item in the panel; none while the item is not shown.
    PanelIcon* button() const;
    // Opens the dropdown (closing every other meter's), or closes it when it is open; nothing
    // while the item is not in the panel.
    void togglePopover();
    // Closes the dropdown when it is open.
    void closePopover();
    // Sizes the open dropdown to its content again.
    void fitPopover();

private:
    // The item's dropdown while it is on screen; none otherwise.
    StatusDropdown* shownDropdown() const;

    Services m_services;
    // The image last drawn and what it was drawn from: a face whose tooltip alone changed keeps
    // it, so the panel is sent the tooltip only.
    mutable std::string m_imageKey;
    mutable QImage m_image;
    // The key is asked every status turn and mostly unchanged: made again only when the figures
    // it was made from differ in what it shows.
    mutable std::optional<SystemMenuFigures> m_keyFigures;
    mutable std::string m_key;
};

} // namespace tallyvane
