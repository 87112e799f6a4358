#include "Tallyvane/Settings/Setup/SetupStep.h"

namespace tallyvane::SetupSteps {

std::string title(SetupStep step)
{
    switch (step) {
    case SetupStep::welcome:
        return "Welcome";
    case SetupStep::models:
        return "AI tools";
    case SetupStep::weather:
        return "Weather";
    case SetupStep::keys:
        return "Extra forecasts";
    case SetupStep::finish:
        return "Panel";
    }
    return {};
}

std::optional<SetupStep> fromRawValue(int raw)
{
    if (raw < 0 || raw >= int(kSetupSteps.size()))
        return std::nullopt;
    return kSetupSteps[std::size_t(raw)];
}

std::string previewName(SetupStep step)
{
    // File names keep the step's original word: the last step is shown as "Panel" but its preview
    // stays "menu-bar", the name earlier captures were written under.
    const std::string word = step == SetupStep::finish ? std::string("Menu bar") : title(step);
    std::string name = "setup-" + std::to_string(int(step)) + "-";
    for (const char character : word)
        name += character == ' ' ? '-' : char(character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character);
    return name;
}

Buttons buttons(SetupStep step)
{
    const bool first = step == SetupStep::welcome;
    const bool last = step == SetupStep::finish;
    return { .back = !first, .skip = !first && !last, .primary = first ? "Get Started" : last ? "Done" : "Continue" };
}

} // namespace tallyvane::SetupSteps
