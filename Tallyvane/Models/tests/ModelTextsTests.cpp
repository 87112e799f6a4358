/*
 * Pins the English wording of percentages, durations, token counts, times and resets, mostly at
 * the values where the text changes. The functions get the current time and the locale as
 * arguments, so the expected strings hold on any machine. Each table pairs an input with its text,
 * and the input is printed when a row fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane {
namespace {

namespace MT = ModelTexts;

const ModelTimeFormat kUS { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
// 2026-12-12 15:41 UTC, a Saturday.
const Date kNow = dateFromUnixSeconds(1'797'090'060);

TEST(ModelTextsTest, NumbersAndTheGuardOfFiguresThatAreNotFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Halves go away from zero, so 12.5 gives 13% and -2.5 gives -3%. The dash also stands for
    // 1e300, which is finite but far too large for a percentage.
    for (const auto& [value, text] :
        std::vector<std::pair<double, std::string>> { { 0.5, "1%" }, { 99.4, "99%" }, { 100, "100%" }, { 12.5, "13%" },
            { -2.5, "-3%" }, { nan, "\u2014" }, { infinity, "\u2014" }, { 1e300, "\u2014" } })
        EXPECT_EQ(MT::percentText(value), text) << value;
    // Hours are rounded, and days start at exactly 86'400 seconds: one second less still reads 24
    // h.
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>> {
             { 86'399, "24 h" }, { 86'400, "1.0 days" }, { 129'600, "1.5 days" }, { 5'399, "1 h" }, { nan, "\u2014" } })
        EXPECT_EQ(MT::durationText(seconds), text) << seconds;
    // Unlike percentages, halves here go to the even digit: 1'500 and 2'500 both give 2K. The unit
    // is chosen before rounding, so 999'600 becomes 1000K and not 1.0M.
    for (const auto& [count, text] :
        std::vector<std::pair<std::int64_t, std::string>> { { 999, "999" }, { 1'000, "1K" }, { 1'499, "1K" },
            { 1'500, "2K" }, { 2'500, "2K" }, { 999'600, "1000K" }, { 1'234'567, "1.2M" }, { 99'990'000, "100.0M" },
            { 123'456'789, "123M" }, { 2'500'000'000, "2.50B" }, { -5, "-5" } })
        EXPECT_EQ(MT::compactTokenCount(count), text) << count;
}

TEST(ModelTextsTest, TimesAndResets)
{
    EXPECT_EQ(MT::hoursAgoText(kNow - Seconds(3'599), kNow), "less than an hour ago");
    EXPECT_EQ(MT::hoursAgoText(kNow - Seconds(3'600), kNow), "1 hour ago");
    // Hours are cut off, not rounded: one second short of six hours is still five.
    EXPECT_EQ(MT::hoursAgoText(kNow - Seconds(5 * 3'600 + 3'599), kNow), "5 hours ago");
    EXPECT_EQ(MT::latestDate({}), std::nullopt);
    EXPECT_EQ(MT::latestDate({ kNow, kNow + Seconds(1), kNow - Seconds(1) }), kNow + Seconds(1));

    EXPECT_EQ(MT::timeText(kNow + Seconds(3'600), kNow, kUS), "today at 4:41 PM");
    // The calendar day decides, not the distance: nine hours later is already past midnight.
    EXPECT_EQ(MT::timeText(kNow + Seconds(9 * 3'600), kNow, kUS), "tomorrow at 12:41 AM");
    EXPECT_EQ(MT::timeText(kNow + Seconds(3 * 86'400), kNow, kUS), "Tue, Dec 15, 3:41 PM");
    const ModelTimeFormat plain { QLocale::c(), QTimeZone::utc() };
    EXPECT_EQ(plain.shortTime(kNow), "15:41") << "no seconds, though the locale's short time has them";
    const ModelTimeFormat german { QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc() };
    EXPECT_EQ(MT::timeText(kNow - Seconds(86'400), kNow, german), "Fr., 11. Dez., 15:41");

    EXPECT_EQ(
        MT::cycleRangeText({ dateFromUnixSeconds(1'767'571'200), {}, dateFromUnixSeconds(1'768'176'000), {} }, kUS),
        "Jan 5\u201312");

    using enum ResetDisplayMode;
    struct Case {
        double seconds;
        ResetDisplayMode mode;
        const char* text;
    };
    // Zero counts as due in both modes. Minutes are cut off, so 119 seconds is 1m, yet 59 seconds
    // also shows 1m and not 0m. Only the two largest units appear: 90'061 seconds is 1d 1h 1m 1s
    // and reads 1d 1h.
    for (const auto& c : std::vector<Case> { { 0, relative, "Reset due" }, { -5, absolute, "Reset due" },
             { 59, relative, "Resets in 1m" }, { 119, relative, "Resets in 1m" }, { 120, relative, "Resets in 2m" },
             { 3'600, relative, "Resets in 1h 0m" }, { 90'061, relative, "Resets in 1d 1h" },
             { 3'600, absolute, "Resets 4:41 PM" }, { 86'400, absolute, "Resets Sun" } })
        EXPECT_EQ(MT::resetTimeText(kNow + Seconds(c.seconds), kNow, c.mode, kUS), c.text) << c.seconds;
}

} // namespace
} // namespace tallyvane
