/*
 * Checks the sentences that explain a provider's usage: its status, the weekly cap forecast, the
 * detail lines and this week's activity. Most tests start from one healthy record and change a
 * field or two at a time, so each expected answer shows which condition takes precedence over the
 * others. Times are fixed offsets from one instant, worded in US English and UTC.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Models/ModelInsightTexts.h"

namespace tallyvane {
namespace {

namespace IT = ModelInsightTexts;
using Tone = InsightAnswer::Tone;

const ModelTimeFormat kEnglish { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
// 2026-12-12 15:41 UTC.
const Date kToday = dateFromUnixSeconds(1'797'090'060);

Date later(double seconds)
{
    return kToday + Seconds(seconds);
}

// An enabled, connected Codex record observed a minute ago with 70 % of its week used.
ModelInsights record(std::string kind = "codex")
{
    ModelInsights insights;
    insights.kind = ModelKind { std::move(kind) };
    insights.now = kToday;
    insights.enabled = true;
    insights.connected = true;
    insights.observed = later(-60);
    insights.weekly = UsageWindow { "7 days", 70, later(3'600), std::nullopt };
    insights.windows = { *insights.weekly };
    return insights;
}

// Describes a seven-day window five days in, resetting in two. This is not the reset of record()'s
// weekly window, which is an hour away: the expected details quote the weekly window's reset,
// while the cap forecast runs on the projection's.
AllowanceProjection projection(std::optional<double> average, std::optional<double> recent, double used = 70)
{
    return { used, later(2 * 86'400), 5 * 86'400, 604'800, average, recent };
}

// Builds a finished week whose planned reset was ten days ago, with a single sample holding the
// peak. A positive endsEarly moves the actual end ahead of the planned reset, which is what counts
// as an early restart.
AllowanceCycleSummary cycle(double peak, double endsEarly = 0)
{
    const Date reset = later(-86'400 * 10);
    return { reset - Seconds(604'800), reset, reset - Seconds(endsEarly),
        { { reset - Seconds(86'400), peak, reset } } };
}

TEST(ModelInsightTextsTest, StatusLine)
{
    // The fields are switched off one by one without restoring the earlier ones, so the order of
    // the checks proves precedence: disabled wins over not connected, which wins over a missing
    // reading.
    auto insights = record();
    EXPECT_EQ(IT::statusLine(insights, kToday, kEnglish), "Updated 3:40 PM");
    insights.observed.reset();
    EXPECT_EQ(IT::statusLine(insights, kToday, kEnglish), "Waiting for first reading");
    insights.connected = false;
    EXPECT_EQ(IT::statusLine(insights, kToday, kEnglish), "Not connected");
    insights.enabled = false;
    EXPECT_EQ(IT::statusLine(insights, kToday, kEnglish), "Updates off");
    insights.observed = later(-60);
    EXPECT_EQ(IT::statusLine(insights, kToday, kEnglish), "Updates off \u00b7 last today at 3:40 PM");
}

TEST(ModelInsightTextsTest, ProjectionAndWeeklyCap)
{
    auto insights = record();
    // Each end is rounded to a whole percent and capped at 999. Ends that round to the same number
    // collapse into one, as 84.6 twice gives 85%.
    insights.projection = projection(120.4, 1'500);
    EXPECT_EQ(IT::projectionText(insights), "120\u2013999%");
    insights.projection = projection(84.6, 84.6);
    EXPECT_EQ(IT::projectionText(insights), "85%");
    insights.projection = projection(std::nullopt, std::nullopt);
    EXPECT_FALSE(IT::projectionText(insights));

    struct Case {
        const char* name;
        std::optional<AllowanceProjection> projection;
        InsightAnswer answer;
    };
    const std::string detail = "70% used \u00b7 resets today at 4:41 PM";
    // A projection without values must read exactly like no projection. The tone already turns to
    // warning at 88 to 92, before the cap is reached.
    const std::vector<Case> cases {
        { "too early", projection(std::nullopt, std::nullopt),
            { "Weekly cap", "70% used \u00b7 too early to project", "Resets today at 4:41 PM", Tone::good } },
        { "no projection", std::nullopt,
            { "Weekly cap", "70% used \u00b7 too early to project", "Resets today at 4:41 PM", Tone::good } },
        { "comfortable", projection(80, 85), { "Weekly cap", "80\u201385% at reset", detail, Tone::good } },
        { "close", projection(88, 92), { "Weekly cap", "88\u201392% at reset", detail, Tone::warning } },
        // 40 points more in two days at the recent pace: 100 % a day and a half from now.
        { "over the cap", projection(90, 110),
            { "Weekly cap", "May hit cap Mon, Dec 14, 3:41 AM", detail, Tone::warning } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        insights.projection = c.projection;
        EXPECT_EQ(IT::weeklyCapInsight(insights, kToday, kEnglish), c.answer);
    }

    // The projection over the cap from the last case is still set, so this shows that a lost
    // connection hides the forecast.
    insights.connected = false;
    EXPECT_EQ(IT::weeklyCapInsight(insights, kToday, kEnglish),
        (InsightAnswer { "Weekly cap", "Not connected", "70% at last reading", Tone::warning }));
    insights.enabled = false;
    insights.weekly.reset();
    EXPECT_EQ(IT::weeklyCapInsight(insights, kToday, kEnglish),
        (InsightAnswer { "Weekly cap", "Updates off", "", Tone::warning }));
    insights = record();
    // The 70% is still there, but without a reset time the week does not count as read.
    insights.weekly->reset.reset();
    EXPECT_EQ(IT::weeklyCapInsight(insights, kToday, kEnglish).headline, "No weekly reading");
}

TEST(ModelInsightTextsTest, DetailLines)
{
    auto gemini = record("gemini");
    // Three past cycles are enough for a typical week elsewhere, yet the gemini record gets the
    // next reset instead.
    gemini.past = { cycle(10), cycle(20), cycle(30) };
    const auto geminiLines = IT::detailLines(gemini, kToday, kEnglish);
    ASSERT_EQ(geminiLines.size(), 2u);
    EXPECT_EQ(
        geminiLines[1], (InsightAnswer { "Next reset", "today at 4:41 PM", "70% at last reading", Tone::neutral }));

    // A five-hour window, a typical week and two early restarts: three lines, no restarts line.
    auto codex = record();
    codex.shortWindow = UsageWindow { "5-hour", 12.5, later(600), std::nullopt };
    // The last title is matched whatever its case and shown as a 7-day window, next to the model
    // window, while the record's own weekly window is not repeated.
    codex.windows = { *codex.weekly, *codex.shortWindow, { "Opus model", 40.4, std::nullopt, std::nullopt },
        { "WEEKLY", 5, std::nullopt, std::nullopt } };
    // The headline is the median, 50.2, shown as 50; the mean of about 50.5 would give 51. The low
    // end of the range is rounded down, from 39.9 to 39.
    codex.past = { cycle(39.9, 7'200), cycle(61.5, 7'200), cycle(50.2) };
    auto lines = IT::detailLines(codex, kToday, kEnglish);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1],
        (InsightAnswer { "5-hour window", "13%", "Resets today at 3:51 PM \u00b7 Opus model 40% \u00b7 7-day window 5%",
            Tone::neutral }));
    EXPECT_EQ(
        lines[2], (InsightAnswer { "Typical week", "Peak \u2248 50%", "Last 3 cycles: 39\u201362%", Tone::neutral }));

    // Without the five-hour window the early restarts come in, with the reset credits held.
    codex.shortWindow.reset();
    codex.availableResets = 1;
    lines = IT::detailLines(codex, kToday, kEnglish);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], (InsightAnswer { "Early restarts", "2 of 3 cycles", "1 reset credit held", Tone::warning }));
    // Two cycles are too few for a typical week, so the restarts move up one place and the week's
    // activity fills the third line.
    codex.past.pop_back();
    codex.availableResets = 3;
    lines = IT::detailLines(codex, kToday, kEnglish);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].detail, "3 reset credits held");
    EXPECT_EQ(lines[2].question, "This week");
}

TEST(ModelInsightTextsTest, ThisWeek)
{
    // Sources are added one at a time: no log gives a dash, a connected log without a ledger gives
    // "No local activity".
    auto insights = record();
    EXPECT_EQ(IT::thisWeekInsight(insights), (InsightAnswer { "This week", "\u2014", "", Tone::neutral }));
    insights.logConnected = true;
    EXPECT_EQ(IT::thisWeekInsight(insights).headline, "No local activity");

    LocalUsageLedger ledger(LocalUsageTool::codex);
    const auto hour = [&](double secondsAgo) { return std::int64_t(unixSeconds(later(-secondsAgo)) / 3'600); };
    // Within the week tallyvane has 250 + 50 = 300 of 400 tokens, or 75%. The 10,000 tokens for
    // notes are eight days old; if they counted, notes would come first.
    for (const auto& [ago, project, tokens] :
        std::vector<std::tuple<double, std::string, std::int64_t>> { { 3'600, "tallyvane", 250 },
            { 7'200, "tallyvane", 50 }, { 7'200, "notes", 100 }, { 8 * 86'400, "notes", 10'000 } }) {
        LocalUsageBucket bucket { hour(ago), project, "gpt", "s", tokens };
        ledger.buckets[LocalUsageLedger::bucketKey(bucket.hour, project, "gpt", "s")] = bucket;
    }
    insights.ledger = std::make_shared<const LocalUsageHourIndex>(ledger);
    EXPECT_EQ(IT::thisWeekInsight(insights),
        (InsightAnswer { "This week", "tallyvane 75%", "Top project, this computer", Tone::neutral }));
    // Product activity takes over the headline and moves the project into the detail. The 60 is
    // shown as given, not as a share of the 150 the three add up to; of the two products at 60,
    // the one listed first is expected.
    insights.products = ClaudeProductActivity { kToday, kToday, kToday,
        { { "a", "Chat", 30 }, { "b", "Claude Code", 60 }, { "c", "Other", 60 } }, true };
    EXPECT_EQ(IT::thisWeekInsight(insights),
        (InsightAnswer { "This week", "Claude Code 60%", "Top project: tallyvane 75%", Tone::neutral }));
}

} // namespace
} // namespace tallyvane
