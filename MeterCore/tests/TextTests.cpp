/*
 * Checks the text helpers: trimming, strict parsing of numbers, splitting, and writing a double as
 * its shortest text. The parsers take the whole text or nothing, so blanks and trailing characters
 * are refused, not skipped. The last test joins both directions by parsing what was written, and
 * does so under a global locale with other number signs.
 */
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/Text.h"

using namespace tallyvane;

TEST(Text, Trimmed)
{
    EXPECT_EQ(Text::trimmed(" \t a b \r\n"), "a b");
    EXPECT_EQ(Text::trimmed(" \r\n "), "");
    // The second argument is a set of characters, not a prefix, so order and repeats do not
    // matter.
    EXPECT_EQ(Text::trimmed("--12M+", "+-"), "12M");
    // The newline is not in the given set and stops the trimming at that end.
    EXPECT_EQ(Text::trimmed("\ta\n", " \t"), "a\n");
}

TEST(Text, Integer)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> signed64;
        std::optional<std::uint32_t> unsigned32;
    };
    // Values just past a type's range give nothing and do not wrap: 4294967296 fits 64 bits but
    // not 32, and -42 has no unsigned value. One leading plus is accepted, two signs are not.
    const Case cases[] = {
        { "42", 42, 42u },
        { "+42", 42, 42u },
        { "-42", -42, std::nullopt },
        { "-9223372036854775808", std::numeric_limits<std::int64_t>::min(), std::nullopt },
        { "9223372036854775808", std::nullopt, std::nullopt },
        { "4294967295", 4'294'967'295, 4'294'967'295u },
        { "4294967296", 4'294'967'296, std::nullopt },
        { "99999999999999999999999", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
        { "+", std::nullopt, std::nullopt },
        { "+-1", std::nullopt, std::nullopt },
        { " 1", std::nullopt, std::nullopt },
        { "1 ", std::nullopt, std::nullopt },
        { "0x10", std::nullopt, std::nullopt },
        { "1.5", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::integer<std::int64_t>(c.text), c.signed64) << c.text;
        EXPECT_EQ(Text::integer<std::uint32_t>(c.text), c.unsigned32) << c.text;
    }
}

TEST(Text, DecimalPiecesAndWords)
{
    EXPECT_EQ(Text::decimal("1.5"), 1.5);
    EXPECT_EQ(Text::decimal("-2"), -2);
    EXPECT_TRUE(std::isinf(*Text::decimal("inf")));
    EXPECT_TRUE(std::isnan(*Text::decimal("nan")));
    // "1e999" is well formed but too large for a double; it is refused and does not become
    // infinity.
    for (const char* bad : { "", "1.5x", " 1", "1e999" })
        EXPECT_FALSE(Text::decimal(bad)) << bad;
    using Views = std::vector<std::string_view>;
    // Empty pieces are dropped, both between two separators and after the last one.
    EXPECT_EQ(Text::pieces("a\n\nb\n", '\n'), (Views { "a", "b" }));
    EXPECT_EQ(Text::pieces("", '\n'), Views {});
    EXPECT_EQ(Text::words("  cpu\t 1  2 "), (Views { "cpu", "1", "2" }));
    EXPECT_EQ(Text::words(" \t "), Views {});
}

TEST(Text, ShortestDecimalRoundTripsWithAPointOrAnExponent)
{
    // Whole numbers get ".0", so the text still reads as a decimal. The exponent form begins below
    // 0.0001 and at 1e16, and the cases lie on both sides of each border.
    const std::vector<std::pair<double, std::string>> cases {
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { 12.5, "12.5" },
        { 17179869184.0, "17179869184.0" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { 9.999999999999999e-05, "9.999999999999999e-05" },
        { -1.5e-7, "-1.5e-07" },
        { 9999999999999998.0, "9999999999999998.0" },
        { 1e16, "1e+16" },
        { 1.234e20, "1.234e+20" },
        { 1e100, "1e+100" },
        { 5e-324, "5e-324" },
        { 1733900000.0, "1733900000.0" },
        { 1733900000.25, "1733900000.25" },
        { -61.4, "-61.4" },
        { std::numeric_limits<double>::infinity(), "inf" },
        { -std::numeric_limits<double>::infinity(), "-inf" },
        { std::numeric_limits<double>::quiet_NaN(), "nan" },
    };
    // A global locale whose decimal point is a comma must not reach the text.
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale owns the facet and deletes it. The former locale is kept because the global one
    // is shared by all tests in the program.
    const std::locale former = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(Text::shortestDecimal(value), expected) << expected;
        // NaN does not equal itself, so only finite values are compared after the round trip. -0.0
        // equals 0.0, so its sign is checked by the text alone.
        if (std::isfinite(value)) {
            EXPECT_EQ(Text::decimal(Text::shortestDecimal(value)), value) << expected;
        }
    }
    std::locale::global(former);
}
