#pragma once

#include <array>
#include <optional>
#include <string>

namespace tallyvane {

// The pages of the setup assistant, in order.
enum class SetupStep { welcome = 0, models = 1, weather = 2, keys = 3, finish = 4 };

inline constexpr std::array<SetupStep, 5> kSetupSteps { SetupStep::welcome, SetupStep::models, SetupStep::weather,
    SetupStep::keys, SetupStep::finish };

namespace SetupSteps {

// "Welcome", "AI tools", "Weather", "Extra forecasts", "Panel".
std::string title(SetupStep step);
// The step of a raw value; none outside 0 to 4, which stops the navigation at both ends.
std::optional<SetupStep> fromRawValue(int raw);
// "setup-3-extra-forecasts": the preview page name of a step.
std::string previewName(SetupStep step);

// The button bar of a step: "Back" on every step but the first, "Skip" on the three middle
// steps, and the primary button's title.
struct Buttons {
    bool back = false;
    bool skip = false;
    std::string primary;
    bool operator==(const Buttons&) const = default;
};
Buttons buttons(SetupStep step);

} // namespace SetupSteps
} // namespace tallyvane
