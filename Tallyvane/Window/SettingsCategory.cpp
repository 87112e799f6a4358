/*
 * Keeps the fixed table of settings categories and finds titles in it by exact, case-sensitive id.
 */
#include "Tallyvane/Window/SettingsCategory.h"

namespace tallyvane {

const std::vector<SettingsCategory>& SettingsCategory::all()
{
    // Built once, on the first call; later calls return the same vector, so references into it
    // stay valid between calls.
    static const std::vector<SettingsCategory> categories {
        { "general", "General" },
        { "menubar", "Panel" },
        { "accounts", "Accounts" },
        { "weather", "Weather" },
        { "bandwidth", "Bandwidth" },
        { "models", "Models" },
        { "system", "System" },
        { "privacy", "Privacy & Data" },
        { "about", "About" },
    };
    return categories;
}

std::string SettingsCategory::titleFor(std::string_view id)
{
    for (const auto& category : all())
        if (category.id == id)
            return category.title;
    return "General";
}

} // namespace tallyvane
