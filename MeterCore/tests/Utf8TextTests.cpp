/*
 * Checks how bytes that may not be valid UTF-8 are turned into text that can be shown. Bad bytes
 * become U+FFFD, code points are decoded one at a time, and control characters are replaced by
 * something visible.
 */
#include <gtest/gtest.h>

#include "MeterCore/Utf8Text.h"

using namespace tallyvane;

TEST(Utf8Text, ReplacesEachMaximalInvalidSubpart)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    // U+FFFD, the replacement character, in UTF-8.
    const std::string r = "\xEF\xBF\xBD";
    // The number of replacements depends on how far a sequence was valid. E2 82 is a proper
    // beginning and counts once; after E0 the byte 80 is not allowed, so E0 and both 80 bytes
    // count separately.
    const Case cases[] = {
        { "plain", "plain" },
        { "\xC3\xA9", "\xC3\xA9" },
        { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
        { "\xC0\xAF", r + r }, // overlong lead is never valid
        { "\xE0\x80\x80", r + r + r },
        { "\xED\xA0\x80", r + r + r }, // surrogate
        { "\xF4\x90\x80\x80", r + r + r + r }, // above U+10FFFF
        { "\xE2\x82", r }, // truncated: one replacement
        { "\xE2\x82x", r + "x" },
        { "\x80", r },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Text::replacingInvalid(c.bytes), c.text);
}

TEST(Utf8Text, DecodesCodePointsAndConsumesEveryByteOnce)
{
    struct Case {
        std::string bytes;
        std::vector<char32_t> points;
    };
    // The literal with the cut-off sequence is in two parts because "\x825" would be read as a
    // single hex escape.
    const Case cases[] = {
        { "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", { U'a', 0xE9, 0x20AC, 0x1F600 } },
        // An overlong "5" must not read as a digit.
        { "\xC0\xB5", { Utf8Text::kReplacementCharacter, Utf8Text::kReplacementCharacter } },
        { "\xE2\x82"
          "5",
            { Utf8Text::kReplacementCharacter, U'5' } },
    };
    for (const auto& c : cases) {
        std::vector<char32_t> points;
        // decode moves the position forward itself; the loop ends only because each call consumes
        // at least one byte, also of bad input.
        for (std::size_t at = 0; at < c.bytes.size();)
            points.push_back(Utf8Text::decode(c.bytes, at));
        EXPECT_EQ(points, c.points) << c.bytes;
    }
}

TEST(Utf8Text, ControlCharactersFromAnotherProcessAreMadeVisible)
{
    // ASCII controls become the picture at U+2400 plus their code, so 0A gives U+240A, and DEL
    // gives U+2421. Those outside ASCII, including the one that reverses text direction, are
    // spelled out as "<U+202E>".
    const struct {
        std::string raw;
        std::string shown;
    } cases[] = {
        { "nl\nname\ttab", "nl\u240aname\u2409tab" },
        { "esc\x1b[31mred", "esc\u241b[31mred" },
        { std::string("nul\0end", 7), "nul\u2400end" },
        { "del\x7f", "del\u2421" },
        { "c1\xc2\x85next", "c1<U+0085>next" },
        { "line\u2028para\u2029", "line<U+2028>para<U+2029>" },
        { "\u202egnp.exe", "<U+202E>gnp.exe" },
        { "bad\xff", "bad\ufffd" },
        { "Zürich · 東京 🙂", "Zürich · 東京 🙂" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Text::visibleControls(c.raw), c.shown) << c.raw;
}
