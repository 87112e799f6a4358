#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>

#include "Tallyvane/Models/Page/ComingUpTexts.h"
#include "Tallyvane/Models/Page/ModelComingUp.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;

TEST(ComingUpTexts, Countdown)
{
    const Date now = dateFromUnixSeconds(kCycleStart);
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>> { { 3599, "in 59 min" },
             { 30, "in 1 min" }, { 3600, "in 1 h 0 min" }, { 86'340, "in 23 h 59 min" }, { 11'100, "in 3 h 5 min" },
             { 86'400, "in 1.0 days" }, { 129'600, "in 1.5 days" } })
        EXPECT_EQ(ComingUpTexts::countdown(now + Seconds(seconds), now), text) << seconds;
}

TEST(ComingUpTexts, ResetTimeNamesTodayTheWeekdayOrTheDate)
{
    const Date now = hoursAfter(kCycleStart, 9); // Monday 09:00
    const auto format = usFormat();
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 14.5), now, now, format), "Today 2:30 PM");
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 3 * 24 + 14.5), now, now, format), "Thu 2:30 PM");
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 8 * 24 + 14.5), now, now, format), "Dec 15 2:30 PM");
}

TEST(ModelComingUp, RowsWithDividersBetweenThemOrThePlaceholder)
{
    const Date now = dateFromUnixSeconds(kCycleStart);
    const auto labels = [](QWidget* list) {
        std::vector<std::string> texts;
        for (const auto* label : list->findChildren<QLabel*>())
            texts.push_back(label->text().toStdString());
        return texts;
    };
    std::unique_ptr<QWidget> empty(ModelComingUp::build({}, now, usFormat()));
    EXPECT_EQ(labels(empty.get()), std::vector<std::string> { "No upcoming resets" });

    const std::vector<ModelResetEvent> events {
        { ModelKind::codex(), "Codex 5-hour window resets", "22%", now + Seconds(1800) },
        { ModelKind::claude(), "Claude weekly resets", "31% → 40–45%", now + Seconds(3 * 86'400) },
        { ModelKind::gemini(), "Gemini weekly resets", "12% (last)", now + Seconds(9 * 86'400) },
    };
    std::unique_ptr<QWidget> list(ModelComingUp::build(events, now, usFormat()));
    EXPECT_EQ(list->findChildren<QWidget*>(QStringLiteral("comingUpDivider")).size(), 2);
    const auto texts = labels(list.get());
    for (const std::string expected : { "Codex 5-hour window resets", "31% → 40–45%", "Today 12:30 AM", "in 30 min",
             "Thu 12:00 AM", "in 3.0 days", "Dec 16 12:00 AM" })
        EXPECT_EQ(std::ranges::count(texts, expected), 1) << expected;
}

} // namespace
} // namespace tallyvane
