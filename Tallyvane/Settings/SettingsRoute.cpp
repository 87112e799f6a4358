/*
 * Turns the model's section id into the pane to show and supplies the wording of the
 * confirmations. An unknown id is handled in two steps: pane falls back to the general pane at
 * once, while repaired names the id to store instead, which SettingsWorkspace writes back when it
 * comes on screen.
 */
#include "Tallyvane/Settings/SettingsRoute.h"

#include <array>
#include <utility>

#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Window/SettingsCategory.h"

namespace tallyvane::SettingsRoute {

SettingsPane pane(std::string_view section)
{
    static constexpr std::array<std::pair<std::string_view, SettingsPane>, 8> kRoutes { {
        { "menubar", SettingsPane::menuBar },
        { "accounts", SettingsPane::accounts },
        { "system", SettingsPane::system },
        { "weather", SettingsPane::weather },
        { "bandwidth", SettingsPane::bandwidth },
        { "models", SettingsPane::models },
        { "privacy", SettingsPane::privacy },
        { "about", SettingsPane::about },
    } };
    for (const auto& [id, routed] : kRoutes)
        if (id == section)
            return routed;
    // "general" has no table entry and ends here together with the unknown ids. A category added
    // without a table entry would therefore show the general pane, and repaired would not report
    // it.
    return SettingsPane::general;
}

std::optional<std::string> repaired(std::string_view section)
{
    // The categories, not the route table above, decide which ids are known.
    for (const auto& category : SettingsCategory::all())
        if (category.id == section)
            return std::nullopt;
    return std::string("general");
}

SettingsConfirmation disconnect(const std::optional<ModelKind>& kind)
{
    return { .title = "Disconnect " + (kind ? kind->displayName() : std::string("provider")) + " from Tallyvane?",
        .destructiveButton = "Disconnect",
        .message = "This removes this app\u2019s connection and current reading. Saved history is retained. Your "
                   "other apps stay signed in." };
}

SettingsConfirmation clearTraffic()
{
    return { .title = "Clear this app\u2019s traffic history?",
        .destructiveButton = "Clear traffic history",
        .message = "Export a CSV first if you want to keep the readings. This cannot be undone." };
}

SettingsConfirmation clearSpeedTests()
{
    // The empty message makes SettingsDialogs::confirm leave out the informative text.
    return { .title = "Clear speed-test history?", .destructiveButton = "Clear speed-test history", .message = {} };
}

SettingsConfirmation clearSystemHistory()
{
    return { .title = "Clear system and connection history?",
        .destructiveButton = "Clear history",
        .message = "Export a CSV first if you want to keep these measurements." };
}

} // namespace tallyvane::SettingsRoute
