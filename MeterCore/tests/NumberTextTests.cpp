#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MeterCore/NumberText.h"

using namespace tallyvane;

// Large and small values keep plain notation (a whole number keeps all its digits), rounding that
// carries into the next power of ten keeps no decimal it no longer has room for, and a vanishing
// value reads "0".
TEST(NumberText, SignificantDigitsNeverTurnScientific)
{
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        { 3000, 3, "3000" },
        { 1087.6, 3, "1088" },
        { -1087.6, 3, "-1088" },
        { 1.2e7, 3, "12000000" },
        { 999.6, 3, "1000" },
        { 9.996, 3, "10" },
        { 2.5, 3, "2.5" },
        { 0.01234, 3, "0.0123" },
        { 0.00001234, 3, "0.000012" },
        { 1e-12, 3, "0" },
        { -1e-12, 3, "0" },
        { 0, 3, "0" },
        { 1013.25, 4, "1013" },
        { 24000, 4, "24000" },
        { 0.0049, 2, "0.0049" },
        { 1234567, 6, "1234567" },
        { 7.5, 0, "8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText::significant(c.value, c.digits), c.text) << c.value << " to " << c.digits;
    EXPECT_EQ(NumberText::significant(std::nan(""), 3), "nan");
}

// A value that rounds to zero is written without a minus, and a signed text then reads "+".
TEST(NumberText, FixedTextsHaveNoNegativeZero)
{
    EXPECT_EQ(NumberText::fixed(-0.04, 1), "0.0");
    EXPECT_EQ(NumberText::fixed(-0.0, 0), "0");
    EXPECT_EQ(NumberText::fixed(-0.06, 1), "-0.1");
    EXPECT_EQ(NumberText::signedFixed(-0.04, 1), "+0.0");
    EXPECT_EQ(NumberText::signedFixed(-0.4, 0), "+0");
    EXPECT_EQ(NumberText::signedFixed(-0.6, 0), "-1");
    EXPECT_EQ(NumberText::signedFixed(1.26, 1), "+1.3");
    EXPECT_EQ(NumberText::signedFixed(-INFINITY, 0), "-inf");
}
