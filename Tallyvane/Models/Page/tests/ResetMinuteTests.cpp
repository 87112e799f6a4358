/*
 * Sends one reset time through seven text producers of the models UI and checks that they agree on
 * its minute. A single set of readings, fixed in time, locale and zone, feeds them all, so a
 * difference can only come from how a producer formats the time. The producers sit in a table of
 * named callables, and one loop runs each and searches its text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "MeterCore/Clock.h"
#include "Tallyvane/Models/ModelInsightTexts.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Page/ComingUpTexts.h"
#include "Tallyvane/Models/Page/ModelsSummaryPage.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"
#include "Tallyvane/Models/Plots/ModelReadingDetails.h"
#include "Tallyvane/Models/ResetWording.h"
#include "Tallyvane/Models/Widgets/ModelResetEvent.h"
#include "Tallyvane/Models/Widgets/ModelsMenuCard.h"

namespace tallyvane {
namespace {

using namespace pagetest;

// A reset 40 seconds into 04:52 reads 04:53 in every text that shows it: one reset must never read
// two minutes in two places.
TEST(ResetMinute, EveryResetTextShowsTheSameMinute)
{
    // UTC and a 24-hour locale let the loop look for a literal "04:53" with no zone offset or
    // AM/PM form.
    const ModelTimeFormat format { QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone::utc() };
    const Date now = hoursAfter(kCycleStart, 1); // Monday 01:00
    // 52 * 60 + 40 = 3,160 s past 04:00 gives 04:52:40. Cutting off the seconds would read 04:52;
    // rounding up or to the nearest minute reads 04:53.
    const Date reset = hoursAfter(kCycleStart, 4) + Seconds(52 * 60 + 40);
    const ManualClock clock(now);

    ModelInsights insights;
    insights.kind = ModelKind::claude();
    insights.now = now;
    insights.enabled = true;
    insights.connected = true;
    insights.observed = now;
    // Both windows end at the same reset, so a text passes or fails alike whichever window it
    // picks.
    insights.weekly = UsageWindow { "7-day window", 30, reset, std::nullopt };
    insights.shortWindow = UsageWindow { "5-hour window", 40, reset, std::nullopt };
    insights.windows = { *insights.shortWindow };
    ModelPageContext context;
    context.all = { insights };
    context.now = now;
    context.format = format;

    // The callables capture the locals by reference and run only in the loop below, so those
    // locals must outlive it and keep their values.
    const std::vector<std::pair<std::string, std::function<std::string()>>> paths {
        { "coming up",
            [&] { return ComingUpTexts::resetTime(resetEvents(context.all).front().time, now, now, format); } },
        { "models page row", [&] { return ModelsSummaryPage::row(insights, context).reset; } },
        { "insight lines",
            [&] {
                // All lines are joined, so a single one reading 04:52 fails the path even when
                // another reads 04:53.
                std::string details;
                for (const auto& line : ModelInsightTexts::detailLines(insights, now, format))
                    details += line.question + ": " + line.headline + " " + line.detail + "; ";
                return details;
            } },
        { "card detail", [&] { return ModelTexts::resetTimeText(reset, now, ResetDisplayMode::absolute, format); } },
        { "card wording",
            [&] {
                return ModelTexts::resetWordingPair(reset, now, ResetDisplayMode::absolute, format, clock).detail;
            } },
        { "dropdown", [&] { return ModelsMenuCard::resetLine(*insights.shortWindow, insights, now, format).left; } },
        { "reading details",
            [&] {
                ModelReadings readings;
                // Readings are keyed by the kind's raw value, the same kind the details are built
                // for; front() below needs at least one row.
                readings[insights.kind.rawValue].windows = { *insights.shortWindow };
                const ModelReadingDetails details { insights.kind, Calendar::utc(),
                    ClockText::HourCycle::twentyFourHour, format };
                return details.currentLimits(readings).front().value;
            } },
    };
    for (const auto& [name, text] : paths) {
        const std::string shown = text();
        // Both checks are needed: the first fails when no time is shown, the second when a text
        // holds both minutes.
        EXPECT_NE(shown.find("04:53"), std::string::npos) << name << ": " << shown;
        EXPECT_EQ(shown.find("04:52"), std::string::npos) << name << ": " << shown;
    }
}

} // namespace
} // namespace tallyvane
