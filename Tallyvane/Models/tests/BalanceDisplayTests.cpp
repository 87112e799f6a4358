/*
 * Checks the reset and pace texts and the balance records built from them, from the small wording
 * helpers up to the constructors that take a rate-limit window or a Gemini usage item. Two times
 * run through the tests: the instant the texts are worded for, and a manual clock that decides
 * what counts as today and how much of a window has elapsed. Most tests keep the two equal; some
 * move the clock on to show which result follows which time. Locale and zone are fixed, so
 * expected strings do not vary by machine.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Tallyvane/Models/BalanceDisplay.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/ResetWording.h"

namespace tallyvane {
namespace {

namespace MT = ModelTexts;
using enum ResetDisplayMode;

const ModelTimeFormat kBalanceUS { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
// 2026-12-12 15:41 UTC, a Saturday; the day began at kMidnight.
const Date kBalanceNow = dateFromUnixSeconds(1'797'090'060);
const Date kMidnight = dateFromUnixSeconds(1'797'033'600);
// The clock at kBalanceNow, where the texts and the clock agree.
const ManualClock kBalanceClock(kBalanceNow);

// Builds a time from a day offset to December 12 and a fractional hour: atDayHour(1, 9.5) is 9:30
// AM on the 13th. Counting days as 86,400 seconds matches the calendar because the format's zone
// is UTC.
Date atDayHour(int dayOffset, double hours)
{
    return kMidnight + Seconds(dayOffset * 86'400.0 + hours * 3'600);
}

TEST(BalanceDisplayTest, CountdownTruncatesToTheLargestTwoUnits)
{
    // Smaller units are cut off, never rounded up: 3,599 seconds stay 59m, and two hours less a
    // tenth of a second past ten days read as 1h. One minute is the floor, also for a reset that
    // is due or past.
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>> { { -30, "1m" }, { 0, "1m" },
             { 119, "1m" }, { 120, "2m" }, { 3'599, "59m" }, { 3'600, "1h 0m" }, { 86'399, "23h 59m" },
             { 86'400, "1d 0h" }, { 90'061, "1d 1h" }, { 10 * 86'400 + 7'199.9, "10d 1h" } })
        EXPECT_EQ(MT::resetCountdownText(kBalanceNow, kBalanceNow + Seconds(seconds)), text) << seconds;
}

// Usage counts as on pace while it differs from the elapsed percentage by less than one point: at
// 50% elapsed, 50.9 and 49.1 are on pace, while exactly 51 and 49 are not.
TEST(BalanceDisplayTest, PaceComparesUsedWithElapsedTime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> elapsed;
        std::optional<double> used;
        const char* text;
    };
    // Elapsed values outside 0 to 1 are clamped before they are compared, so 1.3 reads as 100% and
    // matches 100 used. Missing usage drops the second sentence only; a missing or NaN elapsed
    // value empties the whole text.
    for (const auto& c : std::vector<Case> {
             { 0.5, 50.9, "50% of this period has elapsed. Usage is on pace." },
             { 0.5, 49.1, "50% of this period has elapsed. Usage is on pace." },
             { 0.5, 51.0, "50% of this period has elapsed. Usage is ahead of elapsed time." },
             { 0.5, 49.0, "50% of this period has elapsed. Usage is behind elapsed time." },
             { 1.3, 100, "100% of this period has elapsed. Usage is on pace." },
             { -0.2, 0.5, "0% of this period has elapsed. Usage is on pace." },
             { 0.425, std::nullopt, "43% of this period has elapsed." },
             { std::nullopt, 40, "" },
             { nan, 40, "" },
         }) {
        BalanceDisplay balance;
        balance.elapsedProgress = c.elapsed;
        balance.usedPercent = c.used;
        // The -1 stands for a missing value in the failure message only.
        EXPECT_EQ(balance.paceText(), c.text) << c.elapsed.value_or(-1) << " " << c.used.value_or(-1);
    }
}

TEST(BalanceDisplayTest, CalendarPhrasesAndOrdinals)
{
    // 11, 12 and 13 take "th" although 1, 2 and 3 do not, while 21, 22 and 23 follow the last
    // digit again. Offset 0 is the 12th, hence the day - 12 in the call.
    for (const auto& [day, text] : std::vector<std::pair<int, std::string>> { { 1, "1st" }, { 2, "2nd" }, { 3, "3rd" },
             { 4, "4th" }, { 11, "11th" }, { 12, "12th" }, { 13, "13th" }, { 21, "21st" }, { 22, "22nd" },
             { 23, "23rd" }, { 31, "31st" } })
        EXPECT_EQ(MT::ordinalDayText(atDayHour(day - 12, 12), kBalanceUS), text) << day;

    // The choice of wording goes by calendar days, not by 24-hour spans. The 18th at 11:30 PM and
    // the 19th at 9:00 AM are both more than six but less than seven full days away, yet the first
    // gets a weekday and the second a month. Days before today also get the month, while an
    // earlier hour of today is still "today".
    for (const auto& [reset, text] : std::vector<std::pair<Date, std::string>> {
             { atDayHour(0, 15.75), "today at 3:45 PM" },
             { atDayHour(0, 1), "today at 1:00 AM" },
             { atDayHour(1, 9), "on Sunday 13th at 9:00 AM" },
             { atDayHour(6, 23.5), "on Friday 18th at 11:30 PM" },
             { atDayHour(7, 9), "on Dec 19th at 9:00 AM" },
             { atDayHour(8, 9), "on Dec 20th at 9:00 AM" },
             { atDayHour(-1, 9), "on Dec 11th at 9:00 AM" },
             { atDayHour(20, 9), "on Jan 1st at 9:00 AM" },
         })
        EXPECT_EQ(MT::absoluteResetPhrase(reset, kBalanceNow, kBalanceUS, kBalanceClock), text) << text;
}

// "Today" is the clock's day even when the texts are worded at an instant of another day; the count
// of days that picks weekday or month still runs from that instant.
TEST(BalanceDisplayTest, TodayIsTheClocksDay)
{
    // The clock stands at 8:00 AM on the 13th, while the texts are worded for 3:41 PM on the 12th.
    const ManualClock tomorrow(atDayHour(1, 8));
    const Date reset = atDayHour(1, 9);
    EXPECT_EQ(MT::absoluteResetPhrase(reset, kBalanceNow, kBalanceUS, tomorrow), "today at 9:00 AM");
    // Zero days from the wording instant, but no longer the clock's today. The weekday form needs
    // a distance of one to six days, so this falls through to the month form.
    EXPECT_EQ(MT::absoluteResetPhrase(atDayHour(0, 20), kBalanceNow, kBalanceUS, tomorrow), "on Dec 12th at 8:00 PM");
    EXPECT_EQ(MT::absoluteResetPhrase(atDayHour(2, 9), kBalanceNow, kBalanceUS, tomorrow), "on Monday 14th at 9:00 AM");

    const RateLimitWindow window { 30, 300, reset };
    const auto balance
        = BalanceDisplay::fromRateLimit("5-hour", window, "red", kBalanceNow, absolute, kBalanceUS, tomorrow);
    EXPECT_EQ(balance.detailText, "Resets today at 9:00 AM");
    // At 3:41 PM on the 12th, 9:00 AM has passed, so the sentence is read as the 13th, which is
    // the clock's today. Relative mode puts that absolute wording into the help text.
    const GeminiUsageItem item { "current-usage", "Current usage", 30, "Resets at 9:00 AM" };
    const auto gemini
        = BalanceDisplay::fromGeminiItem("5-hour", item, "blue", kBalanceNow, relative, kBalanceUS, tomorrow);
    EXPECT_EQ(gemini.detailHelpText, "Resets today at 9:00 AM");
}

// The mode only decides which of the two wordings is the detail and which the help. The exception
// is a reset that is due: beside "Reset due" in relative mode, the absolute wording changes from
// "Resets" to "Expected reset".
TEST(BalanceDisplayTest, WordingPairsOfBothModes)
{
    struct Case {
        Date reset;
        ResetDisplayMode mode;
        const char* detail;
        const char* help;
    };
    const Date later = atDayHour(0, 15.75);
    for (const auto& c : std::vector<Case> {
             { later, absolute, "Resets today at 3:45 PM", "Resets in 4m" },
             { later, relative, "Resets in 4m", "Resets today at 3:45 PM" },
             { kBalanceNow, absolute, "Resets today at 3:41 PM", "Reset due" },
             { kBalanceNow, relative, "Reset due", "Expected reset today at 3:41 PM" },
             { atDayHour(2, 9), relative, "Resets in 1d 17h", "Resets on Monday 14th at 9:00 AM" },
         }) {
        const auto pair = MT::resetWordingPair(c.reset, kBalanceNow, c.mode, kBalanceUS, kBalanceClock);
        EXPECT_EQ(pair.detail, c.detail);
        EXPECT_EQ(pair.help, c.help);
    }
}

TEST(BalanceDisplayTest, ProviderResetSentencesReadBack)
{
    const ModelTimeFormat berlin { QLocale(QLocale::German, QLocale::Germany), QTimeZone("Europe/Berlin") };
    struct Case {
        const char* text;
        Date now;
        const ModelTimeFormat* format;
        std::optional<Date> date;
    };
    // A time without a date means its next occurrence, counting the present moment: at 10:00 AM,
    // 9:30 AM moves to the next day, but at exactly 9:30 AM it stays today. Sentences that do not
    // parse, including an unknown month or an hour of 25, give no date instead of a guess.
    for (const auto& c : std::vector<Case> {
             { "Resets at 9:30 AM", atDayHour(0, 10), &kBalanceUS, atDayHour(1, 9.5) },
             { "Resets at 9:30 AM", atDayHour(0, 9), &kBalanceUS, atDayHour(0, 9.5) },
             { "Resets at 9:30 AM", atDayHour(0, 9.5), &kBalanceUS, atDayHour(0, 9.5) },
             { "Resets at 11:05 pm", atDayHour(0, 9), &kBalanceUS, atDayHour(0, 23 + 5.0 / 60) },
             // The year is always now's, even for a month already past.
             { "Resets Mar 5 at 3:45 PM", kBalanceNow, &kBalanceUS, dateFromUnixSeconds(1'772'725'500) },
             // Read in the format's zone, in English whatever the locale.
             { "Resets Mar 5 at 3:45 PM", kBalanceNow, &berlin, dateFromUnixSeconds(1'772'721'900) },
             { "Resets tomorrow", kBalanceNow, &kBalanceUS, std::nullopt },
             { "Resets Foo 5 at 3:45 PM", kBalanceNow, &kBalanceUS, std::nullopt },
             { "Resets at 25:10 AM", kBalanceNow, &kBalanceUS, std::nullopt },
             { "", kBalanceNow, &kBalanceUS, std::nullopt },
         })
        EXPECT_EQ(MT::parseGeminiResetDate(c.text, c.now, *c.format), c.date) << c.text;
}

TEST(BalanceDisplayTest, PlaceholderConstructors)
{
    // The optional fields compared below are given values here, so that anything waiting() failed
    // to clear would break the equality. Only title and tint may survive.
    BalanceDisplay full;
    full.title = "Weekly";
    full.tint = "orange";
    full.usedPercent = 40;
    full.remainingPercent = 60;
    full.progress = 0.4;
    full.elapsedProgress = 0.3;
    full.detailText = "Resets Mon";
    full.detailHelpText = "Resets Dec 14, 2026, 9:00 AM";
    full.compactDetail = "Resets Mon";
    BalanceDisplay waiting;
    waiting.title = "Weekly";
    waiting.tint = "orange";
    waiting.detailText = "Waiting for status";
    EXPECT_EQ(full.waiting(), waiting);

    // The reason goes into availabilityMessage and the longer hint into the help text; detailText
    // stays empty, unlike in the waiting state.
    const auto unavailable = BalanceDisplay::unavailable("5-hour", "green", "Not reported", "Ask later");
    EXPECT_EQ(unavailable.title, "5-hour");
    EXPECT_EQ(unavailable.tint, "green");
    EXPECT_EQ(unavailable.availabilityMessage, "Not reported");
    EXPECT_EQ(unavailable.detailHelpText, "Ask later");
    EXPECT_EQ(unavailable.detailText, "");
    EXPECT_EQ(unavailable.progress, 0);
    EXPECT_FALSE(unavailable.usedPercent || unavailable.remainingPercent || unavailable.elapsedProgress
        || unavailable.compactDetail);
}

TEST(BalanceDisplayTest, FromRateLimitWindow)
{
    const auto none = BalanceDisplay::fromRateLimit(
        "5-hour", std::nullopt, "green", kBalanceNow, absolute, kBalanceUS, kBalanceClock);
    EXPECT_EQ(none.detailText, "Waiting for status");
    EXPECT_FALSE(none.usedPercent || none.elapsedProgress || none.detailHelpText || none.compactDetail);

    // 120% used of a five-hour window that resets in an hour of `now`; the clock has already moved half
    // an hour on, so the texts speak of `now` while nine tenths have elapsed.
    const RateLimitWindow window { 120, 300, kBalanceNow + Seconds(3'600) };
    // The window lasts 300 minutes, or 18,000 seconds. By this clock 1,800 remain, so 16,200 /
    // 18,000 = 0.9 has elapsed; measured from kBalanceNow it would be 0.8.
    const ManualClock clock(kBalanceNow + Seconds(1'800));
    for (const auto mode : { absolute, relative }) {
        const auto balance
            = BalanceDisplay::fromRateLimit("5-hour", window, "red", kBalanceNow, mode, kBalanceUS, clock);
        // Usage over 100 is kept as reported, while the values derived from it are clamped:
        // remaining stops at 0 and progress at 1.
        EXPECT_EQ(balance.usedPercent, 120);
        EXPECT_EQ(balance.remainingPercent, 0);
        EXPECT_EQ(balance.progress, 1);
        EXPECT_DOUBLE_EQ(*balance.elapsedProgress, 0.9);
        EXPECT_FALSE(balance.availabilityMessage);
        if (mode == absolute) {
            EXPECT_EQ(balance.detailText, "Resets today at 4:41 PM");
            EXPECT_EQ(balance.detailHelpText, "Resets in 1h 0m");
            // The compact form drops "today at" in absolute mode and equals the detail in relative
            // mode.
            EXPECT_EQ(balance.compactDetail, "Resets 4:41 PM");
        } else {
            EXPECT_EQ(balance.detailText, "Resets in 1h 0m");
            EXPECT_EQ(balance.detailHelpText, "Resets today at 4:41 PM");
            EXPECT_EQ(balance.compactDetail, "Resets in 1h 0m");
        }
    }
}

TEST(BalanceDisplayTest, FromGeminiItem)
{
    struct Case {
        std::optional<std::string> detail;
        const char* detailText;
        std::optional<std::string> help;
    };
    // The provider's text is trimmed and then parsed. A sentence that parses is reworded and gets
    // a countdown as help, one that does not is shown trimmed with no help, and blank text counts
    // the same as none.
    for (const auto& c : std::vector<Case> {
             { " \n Resets at 9:30 PM\r\n", "Resets today at 9:30 PM", "Resets in 5h 49m" },
             { "Resets at 9:30 AM", "Resets on Sunday 13th at 9:30 AM", "Resets in 17h 49m" },
             { "  Resets when the plan renews ", "Resets when the plan renews", std::nullopt },
             { " \t\n", "Reset not reported", std::nullopt },
             { std::nullopt, "Reset not reported", std::nullopt },
         }) {
        const GeminiUsageItem item { "current-usage", "Current usage", 130, c.detail };
        const auto balance
            = BalanceDisplay::fromGeminiItem("5-hour", item, "blue", kBalanceNow, absolute, kBalanceUS, kBalanceClock);
        EXPECT_EQ(balance.detailText, c.detailText);
        EXPECT_EQ(balance.detailHelpText, c.help);
        EXPECT_EQ(balance.usedPercent, 130);
        EXPECT_EQ(balance.remainingPercent, 0);
        EXPECT_EQ(balance.progress, 1);
        // The item carries a reset sentence but no window length, so there is no elapsed share to
        // show.
        EXPECT_FALSE(balance.elapsedProgress || balance.compactDetail || balance.availabilityMessage);
    }
    // A missing item reads the same as one without reset text, whereas a missing rate-limit window
    // reads "Waiting for status".
    const auto none = BalanceDisplay::fromGeminiItem(
        "Weekly", std::nullopt, "blue", kBalanceNow, relative, kBalanceUS, kBalanceClock);
    EXPECT_EQ(none.detailText, "Reset not reported");
    EXPECT_EQ(none.progress, 0);
    EXPECT_FALSE(none.usedPercent || none.detailHelpText);
}

} // namespace
} // namespace tallyvane
