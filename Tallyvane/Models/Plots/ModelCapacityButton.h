#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/Plots/ModelCapacityItem.h"

namespace tallyvane {

// One provider's capacity card: the remaining share of its tightest limit as a large figure, a
// status word and the binding limits with their reset countdowns, or the reason for no figure.
struct ModelCapacityButton {
    ModelCapacityItem item;
    bool selected = false;
    Date now {};
    std::function<void()> action;
    ModelTimeFormat format {};

    struct Limit {
        std::string window; // the window's label
        std::string countdown;
    };

    // Enabled, configured and with a trusted remaining share.
    bool isReady() const;
    std::string figure() const; // "38%", or "—"
    std::string status() const; // "available", "Needs update", "Not connected", "Updates off"
    std::vector<Limit> limits() const; // the binding limits while ready
    // "Checked 3:41 PM" from the first limit's observation, while ready.
    std::optional<std::string> checked() const;
    // The line shown in place of the limits when not ready.
    std::optional<std::string> reason() const;
    std::string accessibilityLabel() const;
    std::string accessibilityValue() const;
    std::string toolTip() const;
};

} // namespace tallyvane
