#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane {

// The models status item's entry text, as the models store writes it: entries two spaces apart,
// each a label ("C", "Cl!", "Cl:W!", ...), one space and a value.
namespace MenuBarEntryText {

enum class Provider { codex, claude, gemini, muse };

struct MenuBarPart {
    std::optional<Provider> provider;
    std::string label;
    std::string value;
    bool warning = false;
    std::optional<std::string> badge;
    bool operator==(const MenuBarPart&) const = default;
};

// Extra warning flags of Codex, Claude, Gemini and the fourth provider, in that order.
using ProviderWarnings = std::array<bool, 4>;

// The parts in order; unparseable entries and unknown labels are skipped. A part without a badge
// also warns when its provider's flag is set.
std::vector<MenuBarPart> parse(std::string_view text, const ProviderWarnings& warnings = {});

} // namespace MenuBarEntryText
} // namespace tallyvane
