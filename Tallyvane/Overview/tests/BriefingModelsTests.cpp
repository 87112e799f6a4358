/*
 * Checks the part of the briefing that deals with model allowances and local token logs. The
 * helpers make insights and ledger entries, a test puts them into a FakeStores, and build() turns
 * the stores into the briefing that is compared. Allowance figures come from stores.insights and
 * token figures from stores.ledgers, so a test fills just the one it is about. Times are counted
 * from stores.now, 14:30 on the fixture's day, and several expectations depend on what lies just
 * before or after it.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;
using Tone = OverviewBriefing::Tone;

// A weeklyReset without weeklyUsed is dropped, because the weekly window is made only when a use
// is given. The connection and the observation time are not set here; fresh() adds them for tests
// that need a recent reading.
ModelInsights provider(ModelKind kind, Date now, std::optional<double> weeklyUsed = std::nullopt,
    std::optional<Date> weeklyReset = std::nullopt)
{
    ModelInsights result;
    result.kind = std::move(kind);
    result.now = now;
    result.enabled = true;
    if (weeklyUsed)
        result.weekly = UsageWindow { "7 days", *weeklyUsed, weeklyReset, {} };
    return result;
}

// averageAtReset is the one forecast set here, so the highest value at the reset comes from it:
// projection(10, reset, 70) stands for 10 used now and 70 at the reset.
AllowanceProjection projection(double used, Date reset, double atReset)
{
    AllowanceProjection result;
    result.used = used;
    result.reset = reset;
    result.averageAtReset = atReset;
    return result;
}

// Reads insight.now, so that must be set first. In the verdict table the rows that expect "Plenty
// of allowance left" go through here, while the row with a passed reset doesn't and expects "No
// recent Claude reading".
void fresh(ModelInsights& insight)
{
    insight.connected = true;
    insight.observed = insight.now - hours(1);
}

// The disabled provider carries a weekly use of 95 and a 5-hour window, enough for a lead, a
// budget and a reset, so none of its figures may get past the enabled flag.
TEST(BriefingModels, NoEnabledProviderKeepsThePlaceholder)
{
    FakeStores stores;
    auto off = provider(ModelKind::claude(), stores.now, 95, stores.now + hours(10));
    off.enabled = false;
    off.shortWindow = UsageWindow { "5 hours", 10, stores.now + hours(1), {} };
    stores.insights = { off };
    const auto brief = stores.build();
    EXPECT_TRUE(brief.insights.empty());
    EXPECT_FALSE(brief.lead || brief.budgetPerHour || brief.burnPerHour || brief.shortReset);
    EXPECT_EQ(brief.modelsVerdict, (OverviewBriefing::Verdict { "No model readings yet", Tone::plain }));
}

TEST(BriefingModels, LeadIsTheLargestKeyAndTheEarlierKindOnATie)
{
    const auto now = FakeStores {}.now;
    // A tie at 40 goes to Codex, and 41 against 40 goes to Claude although it is listed second. A
    // use of 0 beats having no weekly window, and a provider without a window still leads when it
    // is alone.
    const struct {
        std::vector<ModelInsights> insights;
        std::string lead;
    } cases[] = {
        { { provider(ModelKind::codex(), now, 40), provider(ModelKind::claude(), now, 40) }, "codex" },
        { { provider(ModelKind::codex(), now, 40), provider(ModelKind::claude(), now, 41) }, "claude" },
        { { provider(ModelKind::codex(), now), provider(ModelKind::gemini(), now, 0) }, "gemini" },
        { { provider(ModelKind::codex(), now) }, "codex" },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        stores.insights = c.insights;
        const auto brief = stores.build();
        ASSERT_TRUE(brief.lead);
        EXPECT_EQ(brief.lead->kind.rawValue, c.lead);
        EXPECT_EQ(brief.insights.front().kind, c.insights.front().kind); // kind order kept
    }
    // A projection's highest value at the reset outranks another's weekly use.
    FakeStores stores;
    // Codex has used 10 but is projected to reach 70, which puts it above Claude's 60.
    auto projected = provider(ModelKind::codex(), now, 10, now + hours(50));
    projected.projection = projection(10, now + hours(50), 70);
    stores.insights = { provider(ModelKind::claude(), now, 60), projected };
    EXPECT_EQ(stores.build().lead->kind, ModelKind::codex());
}

TEST(BriefingModels, WeeklyPaceAndVerdict)
{
    FakeStores stores;
    const auto now = stores.now;
    const auto reset = now + hours(40);
    // The budget is the allowance left divided by the hours to the reset: 60 used with 40 hours to
    // go gives (100 - 60) / 40 = 1. Without a reset there is none, and at 104 used it stops at 0
    // instead of turning negative. For a reset three hours ago the expected 80 equals the 40 left
    // over half an hour.
    const struct {
        std::string name;
        std::function<void(ModelInsights&)> shape;
        std::optional<double> budget;
        OverviewBriefing::Verdict verdict;
    } cases[] = {
        { "no reset",
            [](ModelInsights& m) {
                m.weekly->reset.reset();
                fresh(m);
            },
            std::nullopt, { "No model readings yet", Tone::plain } },
        { "reset passed", [&](ModelInsights& m) { m.weekly->reset = now - hours(3); }, 2 * 40.0,
            { "No recent Claude reading", Tone::plain } },
        { "over the cap",
            [](ModelInsights& m) {
                m.weekly->used = 104;
                fresh(m);
            },
            0, { "Plenty of allowance left", Tone::good } },
        { "highest 89.99",
            [&](ModelInsights& m) {
                // 89.99 stays just under the 90 that brings the warning in the next row. That row
                // skips fresh(), so a projected near-cap is reported even without a recent
                // reading.
                m.projection = projection(60, reset, 89.99);
                fresh(m);
            },
            1, { "Plenty of allowance left", Tone::good } },
        { "highest 90", [&](ModelInsights& m) { m.projection = projection(60, reset, 90); }, 1,
            { "Claude close to its weekly cap", Tone::warn } },
    };
    for (const auto& c : cases) {
        // Each row starts from the same insight and bends it with shape, and the insights are
        // replaced as a whole, so the shared stores carry nothing over to the next row.
        auto lead = provider(ModelKind::claude(), now, 60, reset);
        c.shape(lead);
        stores.insights = { lead };
        const auto brief = stores.build();
        EXPECT_EQ(brief.budgetPerHour, c.budget) << c.name;
        EXPECT_EQ(brief.modelsVerdict, c.verdict) << c.name;
    }

    // A projected limit before the reset names its moment.
    auto capped = provider(ModelKind::claude(), now, 60, reset);
    capped.projection = projection(60, reset, 150);
    stores.insights = { capped };
    const auto brief = stores.build();
    // The expected text is made with the projection's own limitDate and the sources' time
    // formatter, so the check follows their wording. The optional is dereferenced unchecked, which
    // needs a projection that crosses the cap, as 60 now and 150 at the reset does.
    const auto limit = *capped.projection->limitDate(now);
    EXPECT_EQ(brief.modelsVerdict.text, "Claude may cap " + stores.sources().time.whenText(limit, now));
    EXPECT_EQ(brief.modelsVerdict.tone, Tone::warn);
}

TEST(BriefingModels, BurnNeedsHalfAnHourOfSamplesOfThisWeek)
{
    FakeStores stores;
    const auto now = stores.now;
    const auto reset = now + hours(40);
    // minutesAgo may be fractional: 100 - 1799.0 / 60 puts the second sample 1,799 seconds after
    // the first, one second short of the half hour.
    const auto sample = [&](double minutesAgo, double used, Date sampleReset) {
        return AllowanceSample { now - Seconds(minutesAgo * 60), used, sampleReset };
    };
    // With two samples kept, burn is the rise in use over the hours between them: 50 to 52 in half
    // an hour gives 4. In the filtered row 50 at 120 minutes and 53 at 60 minutes remain, which
    // gives 3. A fall from 80 to 5 gives 0, not a negative rate.
    const struct {
        std::string name;
        std::vector<AllowanceSample> samples;
        std::optional<double> burn;
    } cases[] = {
        { "1,799 s", { sample(100, 50, reset), sample(100 - 1799.0 / 60, 52, reset) }, std::nullopt },
        { "1,800 s", { sample(100, 50, reset), sample(70, 52, reset) }, 4 },
        // Older than three hours, or of another week (reset an hour or more apart), are left out.
        { "filtered",
            { sample(181, 0, reset), sample(120, 50, reset + hours(0.99)), sample(90, 40, reset + hours(1)),
                sample(60, 53, reset) },
            3 },
        { "window reset in between", { sample(120, 80, reset), sample(60, 5, reset) }, 0 },
        { "no sample", {}, std::nullopt },
    };
    for (const auto& c : cases) {
        auto lead = provider(ModelKind::claude(), now, 60, reset);
        lead.samples = c.samples;
        stores.insights = { lead };
        EXPECT_EQ(stores.build().burnPerHour, c.burn) << c.name;
    }
}

// Codex leads with 90 used, but its window resets at 16:00, an hour after Claude's. The reset and
// its owner are thus chosen apart from the lead, and Gemini's window, which ends exactly now,
// doesn't count as still to come.
TEST(BriefingModels, EarliestFiveHourResetOfAnyProviderKeepsItsOwner)
{
    FakeStores stores;
    const auto now = stores.now;
    auto codex = provider(ModelKind::codex(), now, 90);
    codex.shortWindow = UsageWindow { "5 hours", 10, local(2026, 6, 10, 16), {} };
    auto claude = provider(ModelKind::claude(), now, 20);
    claude.shortWindow = UsageWindow { "5 hours", 10, local(2026, 6, 10, 15), {} };
    auto gemini = provider(ModelKind::gemini(), now, 10);
    gemini.shortWindow = UsageWindow { "5 hours", 10, now, {} }; // not after now
    stores.insights = { codex, claude, gemini };
    const auto brief = stores.build();
    EXPECT_EQ(brief.lead->kind, ModelKind::codex());
    EXPECT_EQ(brief.shortReset, local(2026, 6, 10, 15));
    EXPECT_EQ(brief.shortResetKind, ModelKind::claude());
    // The marker and the event name the provider whose window resets, not the lead.
    ASSERT_EQ(brief.events.size(), 1u);
    // Just the earliest reset makes an event; Codex's at 16:00 adds none.
    EXPECT_EQ(brief.events[0].title, "Claude 5-hour window resets");
    ASSERT_EQ(brief.markers.size(), 1u);
    EXPECT_EQ(brief.markers[0].label, "Claude 5-h reset");
    EXPECT_EQ(brief.markers[0].color, (BriefingColor { BriefingColor::Role::modelKind, "claude" }));
}

// A ledger bucket of one tool.
void tokens(LocalUsageLedger& ledger, Date at, std::string project, std::int64_t count, std::string session = "s1")
{
    // project and session are moved from here, so the lines below must read them from the bucket,
    // not from the parameters.
    LocalUsageBucket bucket { hourNumber(at), std::move(project), "model", std::move(session), count, 0, count, 0, 1 };
    // Both maps are written by assignment: the same hour, project and session replace the bucket
    // instead of adding to it, and the same session id replaces that session's entry. Repeated
    // calls with "s1" leave one session with the last call's time.
    ledger.buckets[LocalUsageLedger::bucketKey(bucket.hour, bucket.project, bucket.model, bucket.session)] = bucket;
    ledger.sessions[bucket.session] = LocalSession { bucket.session, bucket.project, {}, at, at, 1, count, {} };
}

// ToolTokens holds the tool, today's count, the usual count by this time of day and the count
// before today. Codex's usual count is 50 / 7, cut to 7; Claude's is 13 / 7, cut to 1, because the
// 1000 tokens at 20:00 lie after 14:30.
TEST(BriefingModels, LocalUsageToday)
{
    FakeStores stores;
    const auto midnight = local(2026, 6, 10, 0);
    LocalUsageLedger codex(LocalUsageTool::codex);
    LocalUsageLedger claude(LocalUsageTool::claude);
    // Seven earlier days at the same time of day: 13 tokens in all gives a usual count of 1.
    for (int day = 1; day <= 7; ++day)
        tokens(claude, midnight - Seconds(day * 86'400.0) + hours(9), "old", day == 1 ? 7 : 1);
    tokens(claude, midnight - Seconds(86'400.0) + hours(20), "old", 1000); // after this time of day
    tokens(claude, midnight + hours(9), "site", 300, "a");
    tokens(claude, midnight + hours(10), "shared", 100, "b");
    tokens(codex, midnight + hours(11), "shared", 50, "c");
    tokens(codex, midnight - hours(45), "tool", 50, "d"); // two days ago, 03:00
    stores.ledgers.emplace(LocalUsageTool::codex, codex);
    stores.ledgers.emplace(LocalUsageTool::claude, claude);
    auto brief = stores.build();

    ASSERT_EQ(brief.tokensToday.size(), 2u);
    // Before today: Codex 50 two days ago, Claude 7 + 6 × 1 + 1000.
    EXPECT_EQ(brief.tokensToday[0], (OverviewBriefing::ToolTokens { "Codex", 50, 7, 50 }));
    EXPECT_EQ(brief.tokensToday[1], (OverviewBriefing::ToolTokens { "Claude", 400, 1, 1'013 }));
    // Sessions a, b and c lie on today; d and s1 lie on earlier days.
    EXPECT_EQ(brief.sessionsToday, 3);
    // Codex: shared 50 of 100 (0.5); Claude: old 1012 of 1412 in the last 7 days (0.72).
    ASSERT_TRUE(brief.topProject);
    // The old project has 1013 tokens in the ledger, but the one token from seven days ago at
    // 09:00 is outside the 7-day span, which leaves 1012. With today's 400 that makes the 1412.
    EXPECT_EQ(brief.topProject->tool, "Claude");
    EXPECT_EQ(brief.topProject->name, "old");
    // A project in both tools' logs is one row under the tool read first.
    EXPECT_EQ(brief.projectsToday,
        (std::vector<OverviewBriefing::ProjectTokens> { { "Claude", "site", 300 }, { "Codex", "shared", 150 } }));
    // The points come from both tools in time order, and hours without tokens have none.
    EXPECT_EQ(brief.tokenHours,
        (std::vector<OverviewBriefing::TimePoint> {
            { midnight + hours(9), 300 }, { midnight + hours(10), 100 }, { midnight + hours(11), 50 } }));
    // Nine earlier hours with tokens: 1, 1, 1, 1, 1, 1, 7, 50, 1000.
    EXPECT_EQ(brief.tokenBand, (OverviewBriefing::Range { 1, 7 }));

    // A tool without logs adds no row; one with nothing today gives zero.
    stores.ledgers.erase(LocalUsageTool::codex);
    // The clock goes back to 05:00, before the 09:00 and 10:00 buckets, to show that today's count
    // isn't cut off at the present moment.
    stores.now = local(2026, 6, 10, 5);
    brief = stores.build();
    ASSERT_EQ(brief.tokensToday.size(), 1u);
    EXPECT_EQ(brief.tokensToday[0].tool, "Claude");
    EXPECT_EQ(brief.tokensToday[0].today, 400); // the whole day's buckets, whatever the hour
    EXPECT_EQ(brief.tokenHours,
        (std::vector<OverviewBriefing::TimePoint> { { midnight + hours(9), 300 }, { midnight + hours(10), 100 } }));
}

// Each project holds half of its tool's tokens, 10 of 20 for Codex and 20 of 40 for Claude. The
// share decides, not the count, and the tie stays with Codex.
TEST(BriefingModels, EqualSharesKeepCodexAndEmptyProjectsStillCount)
{
    FakeStores stores;
    const auto morning = local(2026, 6, 10, 9);
    LocalUsageLedger codex(LocalUsageTool::codex);
    LocalUsageLedger claude(LocalUsageTool::claude);
    tokens(codex, morning, "alpha", 10, "a");
    tokens(codex, morning, "beta", 10, "b");
    tokens(claude, morning, "gamma", 20, "c");
    tokens(claude, morning, "delta", 20, "d");
    stores.ledgers.emplace(LocalUsageTool::codex, codex);
    stores.ledgers.emplace(LocalUsageTool::claude, claude);
    auto top = stores.build().topProject;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->tool, "Codex");
    EXPECT_EQ(top->share, 0.5);

    LocalUsageLedger empty(LocalUsageTool::codex);
    // A lone project without tokens makes the share 0 of 0, which must come out as 0 and not as
    // the NaN such a floating-point division yields.
    tokens(empty, morning, "idle", 0);
    stores.ledgers.clear();
    stores.ledgers.emplace(LocalUsageTool::codex, empty);
    top = stores.build().topProject;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->share, 0);
}

// A folder name from a log with a line feed, an escape sequence and a reversing mark reaches the
// models card's project list and the top project on one line, its controls shown.
TEST(BriefingModels, ProjectNamesFromTheLogsShowTheirControls)
{
    FakeStores stores;
    const auto morning = local(2026, 6, 10, 9);
    LocalUsageLedger codex(LocalUsageTool::codex);
    // A hex escape takes in the hex digits that follow it, so the next character must not be one;
    // here [ and t end the escapes.
    tokens(codex, morning, "first\nsecond\x1B[31m\xE2\x80\xAEtxt.exe", 10);
    stores.ledgers.emplace(LocalUsageTool::codex, codex);
    const auto brief = stores.build();
    // The line feed and the escape character become their visible symbols U+240A and U+241B, and
    // the reversing mark is spelled out as its code point. The rest of the escape sequence, [31m,
    // stays as ordinary text.
    const std::string shown = "first\xE2\x90\x8Asecond\xE2\x90\x9B[31m<U+202E>txt.exe";
    ASSERT_EQ(brief.projectsToday.size(), 1u);
    EXPECT_EQ(brief.projectsToday[0].name, shown);
    ASSERT_TRUE(brief.topProject);
    EXPECT_EQ(brief.topProject->name, shown);
}

} // namespace
} // namespace tallyvane
