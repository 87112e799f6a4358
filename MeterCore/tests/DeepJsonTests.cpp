#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "MeterCore/AppSettings.h"
#include "MeterCore/GaugeArchive.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/JsonRecordStream.h"
#include "MeterCore/tests/support/HostileJson.h"

using namespace tallyvane;

TEST(JsonGuard, CountsOnlyBracketsOutsideStrings)
{
    const auto parsed = parseWithinDepth(R"(["[[{{", "\"[[[", "\\", {"k]": "}"}])", 2);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at(1), "\"[[[");
    EXPECT_FALSE(parseWithinDepth(R"(["\\", [[]]])", 2)) << "an escaped backslash ends no string";
    EXPECT_TRUE(nestsWithin("]]]][[", 2)) << "stray closers cannot hide what follows";
    EXPECT_FALSE(nestsWithin("]]]][[[", 2));
}

TEST(JsonGuard, GuardedParseNeverQuotesTheInput)
{
    // A raw tab inside a string: the library's text quotes the string read so far.
    const std::string body = "{\"access_token\": \"sk-ant-oat01-SECRET\t\"}";
    try {
        [[maybe_unused]] const auto parsed = nlohmann::json::parse(body);
        FAIL() << "the body is not JSON";
    } catch (const nlohmann::json::parse_error& error) {
        ASSERT_NE(std::string(error.what()).find("sk-ant"), std::string::npos) << "the library's own text quotes it";
    }
    for (const std::string& text : { body, deepArrays(100'000, R"("sk-ant-oat01-SECRET")") }) {
        try {
            (void)parseGuarded(text);
            FAIL() << "refused";
        } catch (const nlohmann::json::parse_error& error) {
            EXPECT_EQ(std::string(error.what()).find("SECRET"), std::string::npos) << error.what();
        }
    }
}

// Each reader of stored or outside JSON in this library, fed 8 MiB of "[" (a flood no real
// document resembles) and a 100,000-level document that is otherwise valid: refused, without a
// crash and without building the levels.
TEST(JsonGuard, DeepDocumentsAreRefusedWithBoundedMemory)
{
    struct EntryPoint {
        const char* name;
        std::function<bool(const std::optional<std::string>&)> refuses;
    };
    const EntryPoint entryPoints[] = {
        { "parseWithinDepth", [](const std::optional<std::string>& text) { return !parseWithinDepth(*text); } },
        { "parseGuarded",
            [](const std::optional<std::string>& text) {
                try {
                    (void)parseGuarded(*text);
                    return false;
                } catch (const nlohmann::json::parse_error&) {
                    return true;
                }
            } },
        { "json_records::stream",
            [](const std::optional<std::string>& text) {
                return !json_records::stream(*text, {}, [](nlohmann::json&&) {});
            } },
        { "AppSettings::load",
            [](const std::optional<std::string>& text) { return AppSettings::load(text) == AppSettings {}; } },
        { "GaugeArchive::decode",
            [](const std::optional<std::string>& text) {
                try {
                    (void)GaugeArchive::decode(*text);
                    return false;
                } catch (const nlohmann::json::exception&) {
                    return true;
                }
            } },
    };
    // Held in an optional already, so no entry point's argument is a fresh copy of the text.
    for (const std::optional<std::string> text : { std::string(8 << 20, '['), deepArrays(100'000) }) {
        for (const auto& entry : entryPoints) {
            SCOPED_TRACE(std::string(entry.name) + ", " + std::to_string(text->size()) + " bytes");
            expectRefusedWithBoundedMemory([&] { return entry.refuses(text); }, text->size());
        }
    }
}
