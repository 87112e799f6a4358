/*
 * Pins down the small readers that the weather parsers build on: typed access to JSON members,
 * timestamps, the top-level check and the extraction of numbers from text. The member readers take
 * a pointer that may be null, so a lookup can be passed straight on and a missing or unsuitable
 * member ends as an empty result. Only the top-level reader reports trouble by throwing.
 */
#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherParserReading.h"

using namespace tallyvane;
namespace WP = tallyvane::WeatherParser;
using nlohmann::json;

TEST(WeatherParserReading, BoundedNumber)
{
    // The bounds are inclusive: 100 passes and 100.000001 does not. Values out of range are
    // dropped, not clamped. A JSON true reads as 1, whereas the string "12" is not parsed.
    const json doc = json::parse(R"({"a": 100, "b": 100.000001, "c": -0.5, "s": "12", "t": true, "n": null})");
    EXPECT_EQ(WP::number(WP::member(&doc, "a"), 0, 100), 100);
    EXPECT_FALSE(WP::number(WP::member(&doc, "b"), 0, 100));
    EXPECT_FALSE(WP::number(WP::member(&doc, "c"), 0, 100));
    EXPECT_FALSE(WP::number(WP::member(&doc, "s"), 0, 100));
    EXPECT_EQ(WP::number(WP::member(&doc, "t"), 0, 100), 1);
    EXPECT_FALSE(WP::number(WP::member(&doc, "n"), 0, 100));
    EXPECT_FALSE(WP::number(WP::member(&doc, "missing"), 0, 100));
    EXPECT_FALSE(WP::number(nullptr, 0, 100));
}

TEST(WeatherParserReading, KindsAreNeverConverted)
{
    const json doc = json::parse(R"({"i": 12.0, "f": 12.5, "txt": 7, "mixed": [{}, 1], "objs": [{}, {}], "o": {}})");
    // 12.0 is accepted because it has no fractional part; 12.5 is refused rather than rounded.
    EXPECT_EQ(WP::integer(WP::member(&doc, "i")), 12);
    EXPECT_FALSE(WP::integer(WP::member(&doc, "f")));
    EXPECT_FALSE(WP::text(WP::member(&doc, "txt")));
    // A single element that is not an object rejects the whole array, so callers need not check
    // elements themselves.
    EXPECT_FALSE(WP::arrayOfObjects(WP::member(&doc, "mixed")));
    EXPECT_NE(WP::arrayOfObjects(WP::member(&doc, "objs")), nullptr);
    EXPECT_NE(WP::object(WP::member(&doc, "o")), nullptr);
    EXPECT_EQ(WP::object(WP::member(&doc, "objs")), nullptr);
}

TEST(WeatherParserReading, Times)
{
    const json doc
        = json::parse(R"({"a": "2025-03-04T12:00:00Z", "b": "2025-03-04T12:00:00.000Z", "c": "2025-03-04 12:00"})");
    EXPECT_TRUE(WP::time(WP::member(&doc, "a")));
    // Fractional seconds are optional and do not change the instant when they are zero.
    EXPECT_EQ(WP::time(WP::member(&doc, "a")), WP::time(WP::member(&doc, "b")));
    EXPECT_FALSE(WP::time(WP::member(&doc, "c")));
}

TEST(WeatherParserReading, TopLevelMustBeAnObject)
{
    try {
        WP::topLevelObject("[]");
        FAIL() << "an array was accepted";
    } catch (const MeterError& error) {
        // Valid JSON of the wrong shape becomes a MeterError with a readable sentence, while
        // malformed text lets the JSON library's parse_error through. Callers have to expect both.
        EXPECT_EQ(error.sentence(), "Response changed or could not be read (weather JSON).");
    }
    EXPECT_THROW(WP::topLevelObject(""), json::parse_error);
    EXPECT_THROW(WP::topLevelObject("plain words"), json::parse_error);
    EXPECT_TRUE(WP::topLevelObject("{}").is_object());
}

TEST(WeatherParserReading, NumericRuns)
{
    using Runs = std::vector<std::string>;
    EXPECT_EQ(WP::numbers("10 to 15 mph"), (Runs { "10", "15" }));
    EXPECT_EQ(WP::numbers("5.5"), (Runs { "5.5" }));
    // A sign is not part of a run, so "-3" yields "3". A decimal point between digits is, as "5.5"
    // shows.
    EXPECT_EQ(WP::numbers("-3"), (Runs { "3" }));
    EXPECT_EQ(WP::numbers(""), Runs {});
    EXPECT_EQ(WP::numbers("calm"), Runs {});
    // Arabic-Indic digits, a superscript and a vulgar fraction are numeric; a bad byte separates.
    EXPECT_EQ(WP::numbers("\u0661\u0662 km\u00B2 \u00BD"), (Runs { "\u0661\u0662", "\u00B2", "\u00BD" }));
    // The literal is split because a hex escape takes as many hex digits as follow; written in one
    // piece, the 2 would become part of the escape.
    EXPECT_EQ(WP::numbers("1\xFF"
                          "2"),
        (Runs { "1", "2" }));
    // These are the first two bytes of a three-byte sequence, so the input ends in the middle of a
    // character and yields nothing.
    EXPECT_EQ(WP::numbers("\xE2\x82"), Runs {});
}
