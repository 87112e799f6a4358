/*
 * Runs MenuBarEntryText::parse over a table of texts and compares whole part lists, so a missing,
 * extra or reordered part fails as well.
 */
#include <gtest/gtest.h>

#include "Tallyvane/StatusItems/MenuBarEntryText.h"

namespace tallyvane {
namespace {

using MenuBarEntryText::MenuBarPart;
using MenuBarEntryText::Provider;

TEST(MenuBarEntryText, ParsesTheModelsStoreEntries)
{
    struct Case {
        std::string text;
        MenuBarEntryText::ProviderWarnings warnings;
        std::vector<MenuBarPart> expected;
    };
    // Two or more spaces separate entries and one space separates label from value. An exclamation
    // mark sets the warning and is dropped, and what follows a colon becomes the badge and is also
    // joined to the label: "Cl:W! 12%" gives "ClW", "12%", true and "W". An unknown label, or a
    // text without a value, yields no part.
    const std::vector<Case> cases {
        { "C 45%  Cl! 90%", {},
            { { Provider::codex, "C", "45%", false, std::nullopt },
                { Provider::claude, "Cl", "90%", true, std::nullopt } } },
        { "Cl:W! 12%", {}, { { Provider::claude, "ClW", "12%", true, "W" } } },
        { "Cl:W 12%", {}, { { Provider::claude, "ClW", "12%", false, "W" } } },
        { "Cl:W!! 12%", {}, { { Provider::claude, "ClW", "12%", true, "W" } } },
        { "G \u2014  M! \u2161", {},
            { { Provider::gemini, "G", "\u2014", false, std::nullopt },
                { Provider::muse, "M", "\u2161", true, std::nullopt } } },
        { "X 5%", {}, {} },
        { "OK", {}, {} },
        { "Icon only", {}, {} }, // one space: label "Icon", which is unknown
        { "", {}, {} },
        { "C 45%   G 3%", {},
            { { Provider::codex, "C", "45%", false, std::nullopt },
                { Provider::gemini, "G", "3%", false, std::nullopt } } },
        // Extra flags add warnings to plain labels only, never to a badge part.
        { "C 45%  Cl:W 12%  G 1%", { true, true, false, false },
            { { Provider::codex, "C", "45%", true, std::nullopt }, { Provider::claude, "ClW", "12%", false, "W" },
                { Provider::gemini, "G", "1%", false, std::nullopt } } },
        { "M 7%", { false, false, false, true }, { { Provider::muse, "M", "7%", true, std::nullopt } } },
    };
    // The text is printed on failure because the cases share one expectation, which would not tell
    // them apart.
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarEntryText::parse(c.text, c.warnings), c.expected) << c.text;
}

} // namespace
} // namespace tallyvane
