/*
 * Checks how the briefing writes out a time, as clock text and as a bare hour, in a 12-hour and a
 * 24-hour locale. Both tests build their two formatters through timeText, which keeps the zone
 * fixed and varies the locale alone.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;

BriefingTimeText timeText(QLocale locale)
{
    return { newYork(), { locale, QTimeZone("America/New_York") } };
}

TEST(BriefingTimeText, DayTimeTextShowsTheTimeAloneOnlyOnTheReferenceDay)
{
    const auto english = timeText(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto german = timeText(QLocale(QLocale::German, QLocale::Germany));
    const auto reference = local(2026, 6, 11, 23, 50); // a Thursday
    // 18 June is a Thursday like the reference day and still gets its weekday, so the rule
    // compares dates, not weekday names.
    const struct {
        Date time;
        std::string english;
        std::string german;
    } cases[] = {
        { local(2026, 6, 11, 23, 59), "11:59 PM", "23:59" },
        { local(2026, 6, 11, 0, 0), "12:00 AM", "00:00" },
        { local(2026, 6, 12, 0, 30), "Fri 12:30 AM", "Fr. 00:30" },
        { local(2026, 6, 18, 15, 5), "Thu 3:05 PM", "Do. 15:05" },
        { local(2026, 6, 10, 23, 59), "Wed 11:59 PM", "Mi. 23:59" },
    };
    for (const auto& c : cases) {
        // English text goes through plainSpaces so that the expected strings can be typed with
        // ordinary spaces.
        EXPECT_EQ(plainSpaces(english.whenText(c.time, reference)), c.english);
        EXPECT_EQ(german.whenText(c.time, reference), c.german);
    }
}

TEST(BriefingTimeText, HourTextDropsTheMinutesInEitherClock)
{
    const auto english = timeText(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto german = timeText(QLocale(QLocale::German, QLocale::Germany));
    const auto afternoon = local(2026, 6, 11, 15, 40);
    const auto morning = local(2026, 6, 11, 8, 0);
    EXPECT_EQ(german.hourText(afternoon), "15");
    EXPECT_EQ(german.hourText(morning), "08");
    // Only the two ends and the missing colon are checked, which leaves open what separates 3 from
    // PM.
    for (const auto& [time, digits, marker] : { std::tuple { afternoon, "3", "PM" }, { morning, "8", "AM" } }) {
        const auto text = english.hourText(time);
        EXPECT_TRUE(text.starts_with(digits)) << text;
        EXPECT_TRUE(text.ends_with(marker)) << text;
        EXPECT_EQ(text.find(':'), std::string::npos) << text;
    }
}

} // namespace
} // namespace tallyvane
