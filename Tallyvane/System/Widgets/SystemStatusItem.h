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
class SystemAppIcons;
class SystemMenuPreferences;
class SystemMonitor;

// The system meter in the panel: CPU and memory drawn in the chosen style, the three-line tooltip
// and the dropdown of tiles, top applications and chips. Both clicks toggle the dropdown; it has
// no context menu. Hiding it stops no monitoring. Main thread only.
class SystemStatusItem : public StatusItem {
public:
    // The item's accessible name.
    static constexpr const char* kName = "Pulsewell";

    struct Services {
        SystemMonitor& monitor;
        SystemMenuPreferences& preferences;
        DefaultsStore& defaults;
        SystemAppIcons& icons;
        const Clock& clock = Clock::system();
    };

    explicit SystemStatusItem(Services services);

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

private:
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
