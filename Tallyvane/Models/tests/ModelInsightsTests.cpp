/*
 * Tests how the insights of one model are put together from the app state, the cached quota rows
 * and the local tool ledgers, and when a made list of them is reused. Most tests fill the
 * fixture's members and call its make(), which hands the rows to the sample cache before it builds
 * the insights. Times are offsets from one fixed instant, so no result depends on the wall clock.
 * The list cache test sets the row version by hand, since the version is one of the inputs it
 * checks. The last test takes its rows and its clock from the usage store fixture instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelInsightsCache.h"
#include "Tallyvane/Models/tests/UsageStoreFixture.h"

namespace tallyvane {
namespace {

// 2026-12-12 15:41 UTC.
const Date kInsightNow = dateFromUnixSeconds(1'797'090'060);
constexpr double kDay = 86'400;

// Negative seconds lie in the past: at(-3'600) is 14:41 UTC, and at(2 * kDay) is 15:41 two days
// later.
Date at(double seconds)
{
    return kInsightNow + Seconds(seconds);
}

// One time fills two neighbouring fields of the row, so a test that needs them to differ has to
// change the row afterwards.
QuotaObservation weeklyRow(std::string provider, double used, Date time, std::optional<Date> reset,
    bool confirmed = true, std::string window = "7 days")
{
    return { std::move(provider), std::move(window), used, time, time, reset, std::nullopt, confirmed };
}

// The view model over a hand-made central state, rows and ledgers.
class ModelInsightsTest : public ::testing::Test {
protected:
    // The version goes up with every call, so rows that a test edited between two calls reach the
    // sample cache as a new version. The first call passes 1.
    ModelInsights make(const std::string& kind, Date now = kInsightNow)
    {
        m_cache.update(m_rows, ++m_version);
        return ModelInsights::make(ModelKind { kind }, sources(), now);
    }
    // The sources over the rows as they were at the last update of the sample cache.
    ModelInsightSources sources()
    {
        // The callbacks read the members when they are called, so a later change of m_enabled or
        // m_codexFolder shows through, and the sources must not outlive the fixture. Claude gets a
        // null ledger and no log folder here, whatever a test sets.
        return { m_state, [this](const ModelKind& k) { return m_enabled.contains(k.rawValue); }, m_cache,
            { [this](LocalUsageTool tool) { return tool == LocalUsageTool::codex ? m_codexLedger : nullptr; },
                [this](LocalUsageTool tool) { return tool == LocalUsageTool::codex && m_codexFolder; } } };
    }
    // Replaces the whole reading of the kind and also marks it connected. A test of a disconnected
    // kind must therefore erase it from m_state.connected after this call, not before.
    void read(const std::string& kind, std::vector<UsageWindow> windows, std::optional<Date> observed)
    {
        m_state.modelReadings[kind] = { std::move(windows), observed, kInsightNow, true };
        m_state.connected.insert(kind);
    }

    AppModelState m_state;
    std::set<std::string> m_enabled { "codex", "claude", "gemini" };
    std::vector<QuotaObservation> m_rows;
    std::uint64_t m_version = 0;
    ModelSampleCache m_cache;
    std::shared_ptr<const LocalUsageHourIndex> m_codexLedger;
    bool m_codexFolder = false;
};

TEST_F(ModelInsightsTest, WindowTitles)
{
    // The match minds case: "Weekly" counts, while "weekly" and "WEEKLY" do not.
    for (const auto& [title, weekly] : std::vector<std::pair<std::string, bool>> { { "Codex \u00b7 1 week", true },
             { "Last 7 days", true }, { "Weekly", true }, { "weekly", false }, { "WEEKLY", false } })
        EXPECT_EQ(isWeeklyWindowTitle(title), weekly) << title;

    // The used figures number the windows from 1 to 5, so the figure alone tells which window was
    // picked.
    read("codex",
        { window("5-hour window", 1), window("Next 5 hours", 2), window("7 days", 3), window("Weekly", 4),
            window("5-hour", 5) },
        at(-60));
    const auto insights = make("codex");
    EXPECT_EQ(insights.windows.size(), 5u);
    // Both "7 days" and "Weekly" are weekly titles; the earlier one in the list wins, which gives
    // 3 and not 4.
    EXPECT_EQ(insights.weekly->used, 3);
    // The 2 belongs to "Next 5 hours": neither "5-hour window" before it nor "5-hour" after it is
    // taken.
    EXPECT_EQ(insights.shortWindow->used, 2);
    EXPECT_TRUE(insights.confirmed);
    EXPECT_EQ(insights.observed, at(-60));
}

TEST_F(ModelInsightsTest, SamplesFromConfirmedWeeklyRowsWithAResetAndFromTheWeeklyLog)
{
    const Date reset = at(2 * kDay);
    // The four rows in the middle each miss one condition for a Codex sample: unconfirmed, another
    // provider, a five-hour window, no reset. Only 30 and 20 can remain.
    m_rows = {
        weeklyRow("Codex", 30, at(-3'600), reset),
        weeklyRow("Codex", 31, at(-7'200), reset, false),
        weeklyRow("Claude", 32, at(-7'200), reset),
        weeklyRow("Codex", 33, at(-7'200), reset, true, "5 hours"),
        weeklyRow("Codex", 34, at(-7'200), std::nullopt),
        weeklyRow("Codex", 20, at(-7'200), reset),
    };
    m_rows.back().observedAt.reset(); // its time is its fetch time
    LocalUsageLedger ledger(LocalUsageTool::codex);
    // The third field is the window in minutes: 10'080 is 7 * 24 * 60 and 300 is five hours. The
    // 35 of the shorter window must not turn up among the samples.
    ledger.recordRate({ at(-3'600), 29, reset, 10'080 });
    ledger.recordRate({ at(-1'800), 35, reset, 300 });
    m_codexLedger = std::make_shared<const LocalUsageHourIndex>(ledger);

    const auto codex = make("codex");
    ASSERT_EQ(codex.samples.size(), 3u);
    // Samples are in time order, not row order: the 20 was added last but is an hour older than
    // the 30.
    EXPECT_EQ(codex.samples[0], (AllowanceSample { at(-7'200), 20, reset }));
    EXPECT_EQ(codex.samples[1].used, 30); // observation first on equal times
    EXPECT_EQ(codex.samples[2].used, 29);
    EXPECT_EQ(codex.ledger, m_codexLedger);
    // A ledger alone does not make the log connected; that follows the folder callback, which the
    // next lines switch on.
    EXPECT_FALSE(codex.logConnected);
    m_codexFolder = true;
    EXPECT_TRUE(make("codex").logConnected);
    EXPECT_EQ(make("claude").samples.size(), 1u);
}

TEST_F(ModelInsightsTest, OnlyCodexAndClaudeCarryTheirToolsAndExtras)
{
    m_codexLedger = std::make_shared<const LocalUsageHourIndex>(LocalUsageLedger(LocalUsageTool::codex));
    m_codexFolder = true;
    m_state.accountAnalysis.codexDetails = CodexAllowanceDetails { kInsightNow, 2, std::nullopt, std::nullopt };
    m_state.accountAnalysis.claudeProducts = ClaudeProductActivity { kInsightNow, kInsightNow, kInsightNow, {}, true };
    // The name "claude.work" begins like Claude's, so this shows that the whole kind must match,
    // not just its start. The extras are all set above, so their absence here comes from the kind.
    for (const auto& kind : { "gemini", "claude.work" }) {
        const auto insights = make(kind);
        EXPECT_FALSE(insights.localTool());
        EXPECT_FALSE(insights.ledger);
        EXPECT_FALSE(insights.logConnected);
        EXPECT_FALSE(insights.products);
        EXPECT_FALSE(insights.availableResets);
    }
    EXPECT_EQ(make("codex").availableResets, 2);
    EXPECT_EQ(make("codex").localTool(), LocalUsageTool::codex);
    EXPECT_TRUE(make("claude").products);
    EXPECT_EQ(make("claude").localTool(), LocalUsageTool::claude);
}

TEST_F(ModelInsightsTest, CurrentPastAndTypicalWeeks)
{
    const Date reset = at(2 * kDay);
    // Each past week gets a row with half its peak and then one with the peak. One week back, the
    // reset is 5 days ago and the rows are 9 and 6 days old.
    for (const auto& [weeksBack, peak] :
        std::vector<std::pair<int, double>> { { 3, 39.9 }, { 2, 50.2 }, { 1, 61.5 } }) {
        const Date cycleReset = reset - Seconds(weeksBack * 7 * kDay);
        m_rows.push_back(weeklyRow("Codex", peak / 2, cycleReset - Seconds(4 * kDay), cycleReset));
        m_rows.push_back(weeklyRow("Codex", peak, cycleReset - Seconds(kDay), cycleReset));
    }
    m_rows.push_back(weeklyRow("Codex", 10, at(-3 * kDay), reset));
    m_rows.push_back(weeklyRow("Codex", 20, at(-3'600), reset));
    // The reading's reset is 20 minutes later than that of the rows, and both still count as the
    // same running week. Its figure and time equal those of the last row, and the week keeps two
    // samples.
    read("codex", { window("7 days", 20, reset + Seconds(1'200)) }, at(-3'600));

    auto codex = make("codex");
    ASSERT_TRUE(codex.current);
    EXPECT_EQ(codex.current->samples.size(), 2u); // the running week is current, never past
    ASSERT_EQ(codex.past.size(), 3u);
    // The typical week is the middle peak of 39.9, 50.2 and 61.5. Their mean would be about 50.5.
    EXPECT_EQ(codex.cycleStatistics(), 50.2);
    EXPECT_TRUE(codex.earlyRestarts().empty());
    EXPECT_TRUE(codex.isFresh());
    ASSERT_TRUE(codex.projection);
    EXPECT_EQ(codex.projection->used, 20);

    // Drops both rows of the oldest week. The two past weeks that are left are too few for a
    // typical figure.
    m_rows.erase(m_rows.begin(), m_rows.begin() + 2);
    EXPECT_EQ(make("codex").past.size(), 2u);
    EXPECT_FALSE(make("codex").cycleStatistics());
}

TEST_F(ModelInsightsTest, ACycleAnHourFromTheWeeklyResetIsNotCurrent)
{
    // The reading's week reset an hour ago; the rows' cycle reset an hour before that.
    const Date reset = at(-3'600);
    m_rows.push_back(weeklyRow("Codex", 70, at(-kDay), reset - Seconds(3'600)));
    // The reading has no observed time, so its sample is expected at kInsightNow below.
    read("codex", { window("7 days", 75, reset) }, std::nullopt);
    const auto codex = make("codex");
    ASSERT_TRUE(codex.current);
    // No cycle of the rows fits the reading, so the current week is made from the reading alone:
    // it ends at the reading's reset and starts one cycle length earlier. The rows' cycle goes to
    // the past weeks.
    EXPECT_EQ(codex.current->start, reset - Seconds(ModelInsights::cycleLength));
    EXPECT_EQ(codex.current->end, reset);
    EXPECT_EQ(codex.current->samples, (std::vector { AllowanceSample { kInsightNow, 75, reset } }));
    EXPECT_EQ(codex.past.size(), 1u);
    EXPECT_FALSE(codex.projection);
}

TEST_F(ModelInsightsTest, FreshnessAndProjection)
{
    const Date reset = at(2 * kDay);
    m_rows.push_back(weeklyRow("Codex", 50, at(-2 * kDay), reset));
    struct Case {
        const char* name;
        double age;
        bool enabled;
        bool connected;
        bool fresh;
    };
    // The age limit itself is already too old: 10'799 seconds is fresh, 10'800 is not. The last
    // two cases are only a minute old, so they fail on the switch or the connection alone.
    for (const auto& c : std::vector<Case> { { "just under three hours", 10'799, true, true, true },
             { "three hours", 10'800, true, true, false }, { "switched off", 60, false, true, false },
             { "not connected", 60, true, false, false } }) {
        SCOPED_TRACE(c.name);
        read("codex", { window("7 days", 70, reset) }, at(-c.age));
        // This has to follow read(), which connects the kind again in every round.
        if (!c.connected)
            m_state.connected.erase("codex");
        m_enabled = c.enabled ? std::set<std::string> { "codex" } : std::set<std::string> {};
        const auto codex = make("codex");
        EXPECT_EQ(codex.isFresh(), c.fresh);
        EXPECT_EQ(codex.projection.has_value(), c.fresh);
        // The current week does not depend on freshness; only the projection goes away with it.
        EXPECT_TRUE(codex.current);
    }
}

TEST_F(ModelInsightsTest, TheCacheKeepsTheListForTheMinuteUntilAnInputChanges)
{
    read("codex", { window("7 days", 40, at(2 * kDay)) }, at(-60));
    m_rows = { weeklyRow("Codex", 30, at(-kDay), at(2 * kDay)) };
    // The version is set by hand because make() would raise it on each call and so hide what keeps
    // the list.
    m_cache.update(m_rows, 1);
    ModelInsightsCache insights;
    // 15:41:00 UTC: the minute runs to 15:41:59.
    const auto first = insights.all(sources(), kInsightNow);
    ASSERT_EQ(first->size(), ModelKind::all().size());
    EXPECT_EQ(first->front().now, kInsightNow);
    // The results are compared as pointers, so equality means the very same list and not just
    // equal contents.
    EXPECT_EQ(insights.all(sources(), at(59)), first) << "same minute, same rows";

    // The changes add up: none is undone before the next, and each must lead to a new list by
    // itself.
    const std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "next minute", [] {} },
        { "new rows version",
            [this] {
                // The row and the new version belong together; the version is what tells the cache
                // that the rows have changed.
                m_rows.push_back(weeklyRow("Codex", 35, at(-60), at(2 * kDay)));
                m_cache.update(m_rows, 2);
            } },
        { "new reading", [this] { read("codex", { window("7 days", 41, at(2 * kDay)) }, at(-30)); } },
        { "switched off", [this] { m_enabled.erase("codex"); } },
        { "disconnected", [this] { m_state.connected.erase("codex"); } },
        { "ledger",
            [this] {
                // An empty ledger is enough, since going from none to one is the change.
                m_codexLedger = std::make_shared<const LocalUsageHourIndex>(LocalUsageLedger(LocalUsageTool::codex));
            } },
        { "log folder", [this] { m_codexFolder = true; } },
        { "available resets",
            [this] {
                CodexAllowanceDetails details;
                details.availableResets = 2;
                m_state.accountAnalysis.codexDetails = details;
            } },
    };
    // All in the next minute: past the first change, only the change itself can make a new list.
    auto previous = first;
    // This is 15:42:00, so the first entry needs no change of its own: the new minute alone must
    // give a new list.
    Date now = at(60);
    for (const auto& [name, change] : changes) {
        change();
        const auto made = insights.all(sources(), now);
        EXPECT_NE(made, previous) << name;
        EXPECT_EQ(made->front().now, now) << name;
        EXPECT_EQ(insights.all(sources(), now + Seconds(1)), made) << name << ": kept after";
        previous = made;
    }
    // The final list shows the sum of the changes: the rows with 30 and 35, Codex switched off,
    // and the log folder present.
    EXPECT_EQ(previous->front().samples.size(), 2u);
    EXPECT_FALSE(previous->front().enabled);
    EXPECT_TRUE(previous->front().logConnected);
}

TEST_F(UsageStoreTest, InsightsFollowTheRowsTheStoreRecords)
{
    // Both readings share this one reset, so they belong to the same week.
    const auto reset = ahead(86'400);
    publish("codex", reading({ window("7 days", 10, reset) }));
    const LocalUsageLookup local;
    EXPECT_EQ(ModelInsights::make(ModelKind::codex(), store().insightSources(local), now()).samples.size(), 1u);
    // Gives the second reading a time of its own, a minute after the first.
    m_clock.advance(Seconds(60));
    publish("codex", reading({ window("7 days", 11, reset) }));
    const auto all = ModelInsights::makeAll(store().insightSources(local), now());
    ASSERT_EQ(all.size(), ModelKind::all().size());
    EXPECT_EQ(all.front().kind, ModelKind::codex());
    EXPECT_EQ(all.front().samples.size(), 2u);
    EXPECT_TRUE(all.front().enabled);
}

} // namespace
} // namespace tallyvane
