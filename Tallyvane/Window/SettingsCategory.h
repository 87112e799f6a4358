#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallyvane {

// One category of the settings workspace; its id names it in the sidebar and in the central
// model's settings section.
struct SettingsCategory {
    std::string id;
    std::string title;

    // The nine categories, in sidebar order.
    static const std::vector<SettingsCategory>& all();
    // The title of the category with this id; "General" when none has it.
    static std::string titleFor(std::string_view id);
};

} // namespace tallyvane
