/*
 * Checks the sidebar's value functions, the settings category table, the command texts and the
 * page actions without creating a widget. Most sidebar tests start from sampleState, change the
 * one field they are about, and compare the result of a MeterSidebar function with a literal. The
 * tables of cases cover known keys as well as stale or unknown ones, because the functions must
 * give a defined answer for a selection that no longer matches a row.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Window/MeterPageActions.h"
#include "Tallyvane/Window/MeterSidebar.h"
#include "Tallyvane/Window/SettingsCategory.h"
#include "Tallyvane/Window/WindowCommandText.h"

namespace tallyvane {
namespace {

const std::string kOslo = "6F1C3E2A-9B5D-4C7E-8A10-2B3C4D5E6F70";
const std::string kBergen = "0A1B2C3D-4E5F-4061-8273-A4B5C6D7E8F9";

// A state with two saved places and four providers. Oslo is both the current location and the
// selected place, so picking Bergen is a real change of place. Bergen has no country, and
// "claude.work" has a dot inside its id, which catches code that splits a row identifier at the
// last dot.
FrameState sampleState(std::string selection)
{
    FrameState state;
    state.selection = std::move(selection);
    state.places = { { kOslo, "Oslo", "Norway", true }, { kBergen, "Bergen", "", false } };
    state.selectedPlaceId = kOslo;
    state.providers
        = { { "codex", "Codex" }, { "claude", "Claude" }, { "claude.work", "Claude (work)" }, { "gemini", "Gemini" } };
    return state;
}

// Reduces rows to their identifiers, so that one comparison checks content, order and count
// together.
std::vector<std::string> ids(const std::vector<SidebarRow>& rows)
{
    std::vector<std::string> result;
    for (const auto& row : rows)
        result.push_back(row.id);
    return result;
}

TEST(SettingsCategory, TitlesAndFallBack)
{
    // Asserted rather than expected, because the next line indexes into the table.
    ASSERT_EQ(SettingsCategory::all().size(), 9u);
    EXPECT_EQ(SettingsCategory::all()[1].id, "menubar");
    EXPECT_EQ(SettingsCategory::titleFor("privacy"), "Privacy & Data");
    EXPECT_EQ(SettingsCategory::titleFor("menubar"), "Panel");
    EXPECT_EQ(SettingsCategory::titleFor(""), "General");
    // The lookup is case-sensitive: the id is "about", so "About" matches nothing and gets the
    // fallback title.
    EXPECT_EQ(SettingsCategory::titleFor("About"), "General");
}

TEST(MeterSidebar, RowsShowPlacesProvidersAndCategoriesOnlyOnTheirPage)
{
    const auto overview = MeterSidebar::rows(sampleState("overview"));
    EXPECT_EQ(ids(overview[0]), (std::vector<std::string> { "overview", "weather", "bandwidth", "models", "system" }));
    EXPECT_EQ(ids(overview[1]), std::vector<std::string> { "settings" });

    const auto weather = MeterSidebar::rows(sampleState("weather"));
    EXPECT_EQ(ids(weather[0]),
        (std::vector<std::string> {
            "overview", "weather", "weather." + kOslo, "weather." + kBergen, "bandwidth", "models", "system" }));
    // The tooltip joins name and country with a comma; Bergen, with an empty country, shows its
    // name alone.
    EXPECT_EQ(weather[0][2].tooltip, "Oslo, Norway");
    EXPECT_TRUE(weather[0][2].currentLocation);
    EXPECT_EQ(weather[0][3].tooltip, "Bergen");
    EXPECT_TRUE(weather[0][3].indented);

    const auto models = MeterSidebar::rows(sampleState("models"));
    EXPECT_EQ(ids(models[0]),
        (std::vector<std::string> { "overview", "weather", "bandwidth", "models", "models.codex", "models.claude",
            "models.claude.work", "models.gemini", "system" }));
    // With the providers listed, index 3 is the "models" row, 4 is its first provider and 8 is
    // "system", which comes after all four providers.
    EXPECT_TRUE(models[0][4].providerDot);
    EXPECT_EQ(models[0][3].colorKey, "claude");
    EXPECT_EQ(models[0][8].symbol, "cpu");

    // The alias must show the same rows as "settings" itself. Ten rows are the "settings" row and
    // its nine categories, so a category sits one place later than in the table: "accounts" moves
    // from 2 to 3 and "privacy" from 7 to 8.
    for (const char* selection : { "settings", "accounts" }) {
        const auto settings = MeterSidebar::rows(sampleState(selection));
        ASSERT_EQ(settings[1].size(), 10u) << selection;
        EXPECT_EQ(settings[1][3].id, "settings.accounts");
        EXPECT_EQ(settings[1][8].title, "Privacy & Data");
    }
}

TEST(MeterSidebar, SelectedRow)
{
    struct Case {
        FrameState state;
        std::string expected;
    };
    // The section is set apart from the selection: "settings" with the section "accounts"
    // highlights "settings.accounts".
    FrameState settings = sampleState("settings");
    settings.settingsSection = "accounts";
    // Without a selected place the highlight falls back to the "weather" row itself.
    FrameState noPlace = sampleState("weather");
    noPlace.selectedPlaceId.reset();
    // Only the list is emptied; the selected id stays, and the result is still built from it
    // without a look at the list.
    FrameState unlisted = sampleState("weather"); // no saved place: the current location's placeholder
    unlisted.places.clear();
    FrameState provider = sampleState("models");
    provider.modelsPage = "claude.work";
    FrameState unknownProvider = sampleState("models");
    unknownProvider.modelsPage = "muse";
    const std::vector<Case> cases {
        { settings, "settings.accounts" },
        { sampleState("weather"), "weather." + kOslo },
        { noPlace, "weather" },
        { unlisted, "weather." + kOslo }, // matches no row, so nothing is highlighted
        { sampleState("models"), "models" },
        { provider, "models.claude.work" },
        { unknownProvider, "models.muse" }, // matches no row, so nothing is highlighted
        { sampleState("bandwidth"), "bandwidth" },
        { sampleState("reports"), "reports" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeterSidebar::selectedRow(c.state), c.expected);
}

TEST(MeterSidebar, PickingARow)
{
    // The section is kept while another page is selected, so picking the plain "settings" row
    // opens "about" again.
    FrameState settingsAtAbout = sampleState("overview");
    settingsAtAbout.settingsSection = "about";
    const FrameState weather = sampleState("weather");
    struct Case {
        const char* name;
        FrameState state;
        std::string identifier;
        SidebarPick expected;
    };
    // The expected values follow the field order of SidebarPick: models page, settings section,
    // selection, place. A provider fills the first and third, because the models page must be set
    // along with the selection. A place fills the fourth only when it is saved and differs from
    // the selected one. The lower-case id still yields kBergen in upper case, while an unknown or
    // malformed one leaves the whole identifier as the selection.
    const std::vector<Case> cases {
        { "a category", weather, "settings.privacy", { std::nullopt, "privacy", std::nullopt, std::nullopt } },
        { "settings keeps its category", settingsAtAbout, "settings",
            { std::nullopt, "about", std::nullopt, std::nullopt } },
        { "a provider", weather, "models.claude.work", { "claude.work", std::nullopt, "models", std::nullopt } },
        { "the models row", weather, "models", { "all", std::nullopt, "models", std::nullopt } },
        { "the current place", weather, "weather." + kOslo, { std::nullopt, std::nullopt, "weather", std::nullopt } },
        { "another place", weather, "weather." + kBergen, { std::nullopt, std::nullopt, "weather", kBergen } },
        { "a place in lower case", weather, "weather.0a1b2c3d-4e5f-4061-8273-a4b5c6d7e8f9",
            { std::nullopt, std::nullopt, "weather", kBergen } },
        { "an unknown place", weather, "weather.11111111-2222-3333-4444-555555555555",
            { std::nullopt, std::nullopt, "weather.11111111-2222-3333-4444-555555555555", std::nullopt } },
        { "not a UUID", weather, "weather.nowhere", { std::nullopt, std::nullopt, "weather.nowhere", std::nullopt } },
        { "a plain page", weather, "system", { std::nullopt, std::nullopt, "system", std::nullopt } },
    };
    // The name is printed on failure, as the loop gives every case the same line.
    for (const auto& c : cases)
        EXPECT_EQ(MeterSidebar::selectRow(c.state, c.identifier), c.expected) << c.name;
}

TEST(MeterSidebar, PageTitles)
{
    struct Case {
        FrameState state;
        std::string expected;
    };
    FrameState menubar = sampleState("settings");
    menubar.settingsSection = "menubar";
    FrameState unknownSection = sampleState("settings");
    unknownSection.settingsSection = "nonsense";
    FrameState oslo = sampleState("weather");
    // The title keeps only the part before the comma: "Oslo, Norway" becomes "Oslo".
    oslo.placeName = "Oslo, Norway";
    FrameState plainName = sampleState("weather");
    // The name is not trimmed, so its leading space follows the separator's own and the expected
    // title has two spaces there.
    plainName.placeName = " Tromsø ";
    FrameState provider = sampleState("models");
    provider.modelsPage = "codex";
    FrameState stale = sampleState("models");
    // No provider has this id, so the title drops the suffix, although selectedRow still answers
    // "models.muse" for the same state.
    stale.modelsPage = "muse";
    // The bytes C2 B7 are the UTF-8 form of the middle dot. An unknown selection such as "reports"
    // is titled with its first letter in upper case.
    const std::vector<Case> cases {
        { menubar, "Panel settings" },
        { unknownSection, "General settings" },
        { oslo, "Weather \xC2\xB7 Oslo" },
        { plainName, "Weather \xC2\xB7  Tromsø " },
        { sampleState("weather"), "Weather" },
        { provider, "Models \xC2\xB7 Codex" },
        { stale, "Models" },
        { sampleState("overview"), "Overview" },
        { sampleState("bandwidth"), "Bandwidth" },
        { sampleState("reports"), "Reports" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeterSidebar::pageTitle(c.state), c.expected);
}

TEST(MeterSidebar, PagesForSelections)
{
    EXPECT_EQ(MeterSidebar::page("weather"), FramePage::weather);
    EXPECT_EQ(MeterSidebar::page("accounts"), FramePage::settings);
    // An unknown key and a known one in the wrong case both lead to the overview.
    EXPECT_EQ(MeterSidebar::page("reports"), FramePage::overview);
    EXPECT_EQ(MeterSidebar::page("Weather"), FramePage::overview);
    EXPECT_EQ(MeterSidebar::settingsAlias("accounts"), "accounts");
    // Only "accounts" is an alias; "settings" is a selection in its own right and gives nothing.
    EXPECT_FALSE(MeterSidebar::settingsAlias("settings"));
}

TEST(WindowCommands, RawValuesAndPageActions)
{
    EXPECT_EQ(WindowCommandText::fromText("export"), MeterWindowCommand::exportSelection);
    EXPECT_EQ(WindowCommandText::fromText("toggleSidebar"), MeterWindowCommand::toggleSidebar);
    EXPECT_FALSE(WindowCommandText::fromText("Refresh"));
    // The text form is "export"; the enumerator's own name is not accepted.
    EXPECT_FALSE(WindowCommandText::fromText("exportSelection"));
    EXPECT_EQ(WindowCommandText::rawValue(MeterWindowCommand::refresh), "refresh");

    int refreshed = 0;
    int exported = 0;
    // Actions left at their defaults offer nothing, and handle reports false instead of calling an
    // empty function.
    MeterPageActions defaults;
    EXPECT_FALSE(defaults.windowCanRefresh());
    EXPECT_FALSE(defaults.handle(MeterWindowCommand::refresh));
    // In order: the refresh function, whether it may run now, the export function, whether that
    // may run now. Here refresh exists but is disabled, and export is enabled but has no function;
    // each needs both.
    MeterPageActions page { [&] { ++refreshed; }, false, {}, true };
    EXPECT_FALSE(page.windowCanRefresh());
    EXPECT_FALSE(page.handle(MeterWindowCommand::refresh)); // dropped, not queued
    EXPECT_FALSE(page.windowCanExport()); // export absent even though canExport is true
    page.canRefresh = true;
    page.exportCSV = [&] { ++exported; };
    EXPECT_TRUE(page.handle(MeterWindowCommand::refresh));
    EXPECT_TRUE(page.handle(MeterWindowCommand::exportSelection));
    // Pages decline this command, as RootView toggles the sidebar before it reaches a page.
    EXPECT_FALSE(page.handle(MeterWindowCommand::toggleSidebar));
    // One call, not two: the refresh refused earlier was not run later, once canRefresh became
    // true.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(exported, 1);
}

} // namespace
} // namespace tallyvane
