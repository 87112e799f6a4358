#pragma once

#include <optional>
#include <string>

#include "Tallyvane/Models/MenuBarReading.h"
#include "Tallyvane/Models/Widgets/ModelsMenuPopover.h"
#include "Tallyvane/StatusItems/MenuBarImageRenderer.h"
#include "Tallyvane/StatusItems/StatusItem.h"

namespace tallyvane {

// The models meter in the panel: the usage store's entry text drawn with the providers' logos or
// letters (warnings in red), the tooltip "Quotalune" with that text, and the models dropdown.
// Redrawn when its key changes: the store's reading (figures, warnings, the moments a reading turns
// stale or a use ahead of pace) or the preferences. Main thread only.
class ModelsStatusItem : public StatusItem {
public:
    // Panel name of the meter: the tooltip's first line.
    static constexpr const char* kName = "Quotalune";

    using Services = ModelsMenuPopover::Services;

    explicit ModelsStatusItem(Services services);

    std::string id() const override { return "models"; }
    std::string title() const override { return kName; }
    bool visible() const override;
    std::string renderKey(const StatusItemContext& context) const override;
    StatusItemFace render(const StatusItemContext& context) const override;
    QWidget* makeDropdown(const StatusDropdownHooks& hooks) override;
    void refresh() override;

    // "Quotalune" and the entry text ("Cl 42%  C! 91%", "Icon only") on two lines.
    std::string toolTip() const;
    // The entry text the image draws: empty in icon-only mode.
    std::string imageText() const;
    MenuBarImageRenderer::Options imageOptions(const QColor& foreground) const;

private:
    // The models preferences the image is drawn with. The font size, the status icon beside the
    // figures and the provider labels are offered by no pane (a panel's square slot has no room
    // for them): their stored values are not read, the face draws their defaults.
    struct Choices {
        bool iconOnly = false;

        bool operator==(const Choices&) const = default;
    };
    struct KeyInputs {
        Choices choices;
        MenuBarReading reading;
    };

    Choices choices() const;

    Services m_services;
    mutable std::optional<KeyInputs> m_keyInputs;
    mutable std::string m_key;
};

} // namespace tallyvane
