/*
 * Turns a FrameState into the sidebar's rows, the highlighted row, the page and its title, and
 * turns a chosen row back into a SidebarPick. Row identifiers tie these together: rows() joins a
 * prefix such as "models." to a raw identifier, selectedRow() has to spell it the same way to hit
 * a row, and selectRow() cuts the prefix off again. No state is kept or changed here; a pick only
 * describes what the caller should set.
 */
#include "Tallyvane/Window/MeterSidebar.h"

#include <algorithm>
#include <array>

#include "Tallyvane/Window/SettingsCategory.h"

namespace tallyvane::MeterSidebar {

namespace {

struct Route {
    const char* id;
    const char* title;
    const char* symbol;
    const char* colorKey;
};

// Array order is display order. The identifiers double as selection values, so they must agree
// with the strings compared in page() and rows().
constexpr std::array<Route, 3> kRoutes { {
    { "bandwidth", "Bandwidth", "arrow.up.arrow.down", "blue" },
    { "models", "Models", "gauge.with.dots.needle.50percent", "claude" },
    { "system", "System", "cpu", "purple" },
} };

// The pointer leads into the given state and is valid only as long as its provider list. It is
// null for "all" or an unknown value.
const SidebarProvider* provider(const FrameState& state, std::string_view rawValue)
{
    const auto found = std::find_if(state.providers.begin(), state.providers.end(),
        [&](const SidebarProvider& candidate) { return candidate.rawValue == rawValue; });
    return found == state.providers.end() ? nullptr : &*found;
}

SidebarRow titledRow(std::string id, std::string title, std::string symbol, std::string colorKey)
{
    SidebarRow row;
    row.id = std::move(id);
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    row.colorKey = std::move(colorKey);
    return row;
}

SidebarRow indentedRow(std::string id, std::string title)
{
    SidebarRow row;
    row.id = std::move(id);
    row.title = std::move(title);
    row.indented = true;
    return row;
}

// Changes ASCII letters only, so UTF-8 bytes pass through untouched. A space, hyphen or tab starts
// a new word: "one-two" becomes "One-Two".
std::string capitalisedWords(std::string_view key)
{
    std::string result(key);
    bool wordStart = true;
    for (char& c : result) {
        if (wordStart && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        wordStart = c == ' ' || c == '-' || c == '\t';
    }
    return result;
}

} // namespace

std::vector<std::vector<SidebarRow>> rows(const FrameState& state)
{
    std::vector<SidebarRow> meters;
    meters.push_back(titledRow("overview", "Overview", "square.grid.2x2.fill", "gray"));
    meters.push_back(titledRow("weather", "Weather", "sun.max.fill", "yellow"));
    // Child rows exist only while their parent is selected, so the other sections stay collapsed.
    if (state.selection == "weather")
        for (const auto& place : state.places) {
            SidebarRow row = indentedRow("weather." + place.id, place.name);
            row.tooltip = place.subtitle.empty() ? place.name : place.name + ", " + place.subtitle;
            row.currentLocation = place.isCurrentLocation;
            meters.push_back(std::move(row));
        }
    for (const auto& route : kRoutes) {
        meters.push_back(titledRow(route.id, route.title, route.symbol, route.colorKey));
        // Added inside the loop so that the providers sit directly below Models and above System.
        if (std::string_view(route.id) == "models" && state.selection == "models")
            for (const auto& kind : state.providers) {
                SidebarRow row = indentedRow("models." + kind.rawValue, kind.displayName);
                row.providerDot = true;
                meters.push_back(std::move(row));
            }
    }
    std::vector<SidebarRow> settings;
    settings.push_back(titledRow("settings", "Settings", "gearshape.fill", "gray"));
    // "accounts" is a second selection value for the settings page, so it opens the same list.
    if (state.selection == "settings" || state.selection == "accounts")
        for (const auto& category : SettingsCategory::all())
            settings.push_back(indentedRow("settings." + category.id, category.title));
    return { std::move(meters), std::move(settings) };
}

std::string selectedRow(const FrameState& state)
{
    // Highlights the section's row rather than the Settings row above it.
    if (state.selection == "settings")
        return "settings." + state.settingsSection;
    // The current location's placeholder is no saved place: its identifier matches no row, so
    // nothing is highlighted while it is shown.
    if (state.selection == "weather" && state.selectedPlaceId)
        return "weather." + *state.selectedPlaceId;
    // "all" has no row of its own, so it falls through to the Models row.
    if (state.selection == "models" && state.modelsPage != "all")
        return "models." + state.modelsPage;
    return state.selection;
}

// The prefix lengths are 9 for "settings.", 7 for "models." and 8 for "weather.". Section and
// provider names are passed on unchecked; only a weather identifier must match a listed place.
SidebarPick selectRow(const FrameState& state, std::string_view identifier)
{
    SidebarPick pick;
    if (identifier.starts_with("settings.")) {
        pick.openSettings = std::string(identifier.substr(9));
    } else if (identifier == "settings") {
        // Returns to the section shown last, whereas the Models row goes back to "all".
        pick.openSettings = state.settingsSection;
    } else if (identifier.starts_with("models.")) {
        pick.modelsPage = std::string(identifier.substr(7));
        pick.selection = "models";
    } else if (identifier == "models") {
        pick.modelsPage = "all";
        pick.selection = "models";
    } else if (const auto uuid
               = identifier.starts_with("weather.") ? canonicalUUID(identifier.substr(8)) : std::nullopt;
               uuid && std::any_of(state.places.begin(), state.places.end(), [&](const SidebarPlace& place) {
                   return canonicalUUID(place.id) == uuid;
               })) {
        // The condition has just found a match with the same test, so the result needs no check
        // against end().
        const auto place = std::find_if(state.places.begin(), state.places.end(),
            [&](const SidebarPlace& candidate) { return canonicalUUID(candidate.id) == uuid; });
        pick.selection = "weather";
        // Set only for a different place, so choosing the current one again requests no new
        // selection. The stored spelling is handed on, not the row's.
        if (!state.selectedPlaceId || canonicalUUID(*state.selectedPlaceId) != uuid)
            pick.selectLocation = place->id;
    } else {
        // Also takes a "weather." identifier that matches no place; page() shows the overview for
        // such a value.
        pick.selection = std::string(identifier);
    }
    return pick;
}

FramePage page(std::string_view selection)
{
    if (selection == "weather")
        return FramePage::weather;
    if (selection == "bandwidth")
        return FramePage::bandwidth;
    if (selection == "models")
        return FramePage::models;
    if (selection == "system")
        return FramePage::system;
    if (selection == "settings" || selection == "accounts")
        return FramePage::settings;
    return FramePage::overview;
}

std::string pageTitle(const FrameState& state)
{
    if (state.selection == "settings")
        return SettingsCategory::titleFor(state.settingsSection) + " settings";
    // Keeps the text before the first comma: "Munich, Bavaria, Germany" gives "Weather · Munich".
    // Without a comma find() returns npos and the whole name stays.
    if (state.selection == "weather" && state.placeName)
        return "Weather \xC2\xB7 " + state.placeName->substr(0, state.placeName->find(','));
    // For "all" or an unknown provider the lookup is null and the title is plain "Models".
    if (state.selection == "models")
        if (const auto* kind = provider(state, state.modelsPage))
            return "Models \xC2\xB7 " + kind->displayName;
    return capitalisedWords(state.selection);
}

std::optional<std::string> settingsAlias(std::string_view selection)
{
    if (selection == "accounts")
        return "accounts";
    return std::nullopt;
}

// Accepts 36 characters with hyphens at 8, 13, 18 and 23 and hex digits elsewhere, and returns
// them in upper case so that spellings compare equal. Callers must test for a value before
// comparing, because two empty optionals are equal too.
std::optional<std::string> canonicalUUID(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        char& c = result[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return std::nullopt;
            continue;
        }
        if (c >= 'a' && c <= 'f')
            c = char(c - 'a' + 'A');
        else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    }
    return result;
}

} // namespace tallyvane::MeterSidebar
