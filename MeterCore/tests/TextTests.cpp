#include <gtest/gtest.h>

#include "MeterCore/Text.h"

using namespace tallyvane;

TEST(Text, Trimmed)
{
    EXPECT_EQ(Text::trimmed(" \t a b \r\n"), "a b");
    EXPECT_EQ(Text::trimmed(" \r\n "), "");
    EXPECT_EQ(Text::trimmed("--12M+", "+-"), "12M");
    EXPECT_EQ(Text::trimmed("\ta\n", " \t"), "a\n");
}

TEST(Text, Integer)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> signed64;
        std::optional<std::uint32_t> unsigned32;
    };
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
