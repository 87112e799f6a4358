#pragma once

#include <optional>
#include <string>

#include "BandwidthCore/BandwidthUISettings.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuPopover.h"
#include "Tallyvane/StatusItems/StatusItem.h"

namespace tallyvane {

// The bandwidth meter in the panel: the current rates drawn as the settings choose, or "Ⅱ" while
// collection is off; the tooltip "Trafficor" with both rates; the bandwidth dropdown. Redrawn
// whenever the rates, the collection switch or a display setting change. Main thread only.
class BandwidthStatusItem : public StatusItem {
public:
    // Panel name of the meter: the tooltip's first line.
    static constexpr const char* kName = "Trafficor";
    // Shown in place of the rates while collection is off.
    static constexpr const char* kPaused = "\u2161";

    // What the item and its dropdown read and call.
    using Services = BandwidthMenuPopover::Services;

    explicit BandwidthStatusItem(Services services);

    std::string id() const override { return "bandwidth"; }
    std::string title() const override { return kName; }
    bool visible() const override;
    std::string renderKey(const StatusItemContext& context) const override;
    StatusItemFace render(const StatusItemContext& context) const override;
    QWidget* makeDropdown(const StatusDropdownHooks& hooks) override;
    void refresh() override;

    bool collecting() const;
    // "Trafficor", "↓ <rate>" and "↑ <rate>" on three lines, in the central settings' rate text.
    std::string toolTip() const;

private:
    // What the render key is made of; the tooltip follows from the rates and the settings' units.
    struct KeyInputs {
        bool collecting = false;
        BandwidthUISettings settings;
        double download = 0;
        double upload = 0;
        bool operator==(const KeyInputs&) const = default;
    };

    Services m_services;
    // The key is asked every status turn and mostly unchanged: made again only when its inputs change.
    mutable std::optional<KeyInputs> m_keyInputs;
    mutable std::string m_key;
};

} // namespace tallyvane
