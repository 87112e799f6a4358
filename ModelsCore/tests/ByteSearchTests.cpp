/*
 * Checks the byte search against std::string_view::find, which serves as the reference for hits,
 * misses and positions alike, first on chosen edge cases and then on random text. The search for
 * several needles is checked by position instead.
 */
#include "ModelsCore/ByteSearch.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

TEST(ByteSearch, AgreesWithFindAtEveryEdge)
{
    struct Case {
        std::string haystack;
        std::string needle;
        std::size_t from;
    };
    const std::string line = R"({"type":"assistant","message":{"usage":{"input_tokens":1}}})";
    // "usage" with its quotes begins at offset 31, so a search from 31 finds it and one from 32
    // does not. An empty needle is found at the start offset itself, and a start beyond the end
    // finds nothing.
    const std::vector<Case> cases { { line, R"("usage")", 0 }, { line, R"("usage")", 31 }, { line, R"("usage")", 32 },
        { line, R"("assistant")", 0 }, { line, "}}}", 0 }, { line, "xyz", 0 }, { line, "ab", 0 }, { line, "", 3 },
        { "", "abc", 0 }, { "abc", "abc", 0 }, { "abc", "abcd", 0 }, { line, "1}}}", 0 }, { line, "{\"", 0 },
        { std::string(40, 'a') + "abc", "abc", 0 }, { std::string(15, 'x') + "\"usage\"", "\"usage\"", 0 },
        { line, "\"usage\"", line.size() + 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(findBytes(c.haystack, c.needle, c.from), std::string_view(c.haystack).find(c.needle, c.from))
            << c.haystack << " / " << c.needle << " / " << c.from;
}

TEST(ByteSearch, AgreesWithFindOnRandomText)
{
    std::mt19937 random(15);
    // Four letters make near misses and repeats frequent among needles of 3 to 7 bytes.
    std::uniform_int_distribution<int> letter(0, 3);
    for (int round = 0; round < 300; ++round) {
        std::string haystack(std::size_t(random() % 200), ' ');
        for (auto& c : haystack)
            c = "\"ab\n"[letter(random)];
        std::string needle(3 + random() % 5, ' ');
        for (auto& c : needle)
            c = "\"ab\n"[letter(random)];
        // An empty haystack has no size to take the remainder by.
        const std::size_t from = haystack.empty() ? 0 : random() % haystack.size();
        ASSERT_EQ(findBytes(haystack, needle, from), std::string_view(haystack).find(needle, from))
            << haystack << " / " << needle << " / " << from;
    }
}

TEST(ByteSearch, FindsTheEarliestOfSeveralNeedles)
{
    const std::string_view needles[] = { R"("token_count")", R"("turn_context")", R"("session_meta")" };
    const std::string text = std::string(40, ' ') + R"({"type":"turn_context"},{"type":"token_count"})";
    // "token_count" is first in the list but later in the text; position decides, not the order of
    // the needles.
    EXPECT_EQ(findFirstOf(text, needles), text.find(R"("turn_context")"));
    EXPECT_EQ(findFirstOf(text, needles, text.find(R"("turn_context")") + 1), text.find(R"("token_count")"));
    EXPECT_EQ(findFirstOf(text, std::span(needles, 1), text.size() - 3), std::string_view::npos);
    EXPECT_EQ(findFirstOf("short", needles), std::string_view::npos);
}

} // namespace
} // namespace tallyvane
