// The "Where it went" content over a hand-made ledger: shares, sessions, the mix and the week note.
#include <optional>

#include <gtest/gtest.h>

#include "Tallyvane/Models/Page/WhereItWent.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;

// Thursday, Dec 10 at noon: kCycleStart is the midnight that begins Monday, Dec 7, as the session
// labels below show.
const Date kNow = dateFromUnixSeconds(kCycleStart + 3 * 86'400 + 12 * kHour);

// content() rebuilds the index from the ledger on each call, so a test fills or changes the ledger
// first and then asks for content.
class WhereItWentTest : public ::testing::Test {
protected:
    // A bucket `hoursAgo` before now.
    void add(double hoursAgo, const std::string& project, const std::string& model, const std::string& session,
        std::int64_t tokens, LocalTokenMix mix = {})
    {
        const std::int64_t hour = hourNumber(kNow) - std::int64_t(hoursAgo);
        // A second add with the same hour, project, model and session replaces the bucket instead
        // of adding to it.
        ledger.buckets[LocalUsageLedger::bucketKey(hour, project, model, session)]
            = { hour, project, model, session, tokens, mix.cached, mix.fresh, mix.output, 1 };
        auto& entry = ledger.sessions[session];
        entry.id = session;
        entry.project = project;
        entry.start = dateFromUnixSeconds(double(hour) * kHour);
        entry.end = entry.start;
    }
    WhereItWent content(int days = 7)
    {
        index.emplace(ledger);
        return { LocalUsageTool::codex, *index, kNow, days };
    }

    LocalUsageLedger ledger { LocalUsageTool::codex };
    std::optional<LocalUsageHourIndex> index;
};

TEST_F(WhereItWentTest, StoredPeriodIsKeptWithinTenYears)
{
    // No value and NaN fall back to 7 days; other values lose their fraction (14.9 gives 14) and
    // are held between 1 and 3650.
    for (const auto& [stored, days] : std::vector<std::pair<std::optional<double>, int>> {
             { std::nullopt, 7 }, { 30, 30 }, { 14.9, 14 }, { 0, 1 }, { -5, 1 }, { 1e300, 3650 }, { std::nan(""), 7 } })
        EXPECT_EQ(WhereItWent::periodDays(stored), days) << (stored ? *stored : -1);
    // The largest period still starts at a real date, ten years back.
    EXPECT_EQ(content(WhereItWent::periodDays(1e300)).periodStart(), kNow - Seconds(3650 * 86'400.0));
}

TEST_F(WhereItWentTest, ProjectsAreCutAtTwelveWithSharesOfAllAndModelsAreAllListed)
{
    // Tokens fall from 1,500 for p0 to 100 for p14, 12,000 in all; even numbers go to m0, odd ones
    // to m1.
    for (int i = 0; i < 15; ++i)
        add(1, "p" + std::to_string(i), "m" + std::to_string(i % 2), "s" + std::to_string(i), 100 * (15 - i));
    add(2, "zero", "codex-auto-review", "z", 0);
    add(24 * 8, "old", "m0", "o", 1'000'000); // outside 7 days
    const auto projects = content().shareRows(true);
    ASSERT_EQ(projects.size(), 12u);
    EXPECT_EQ(projects.front().name, "p0");
    EXPECT_EQ(projects.front().bar, 1.0);
    // The exact share is 12.5%, a tie that has to round up.
    EXPECT_EQ(projects.front().shareText, "13%") << "1,500 of 12,000";
    EXPECT_DOUBLE_EQ(projects[1].share, 1400.0 / 12000);

    const auto models = content().shareRows(false);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models.back().name, "codex-auto-review · automatic review");
    EXPECT_EQ(models.back().shareText, "0%");
    EXPECT_EQ(models.back().bar, 0);

    // Over 30 days the bucket of 192 hours ago counts, and its 1,000,000 tokens outweigh p0.
    EXPECT_EQ(content(30).shareRows(true).front().name, "old");
    // With now moved 20 days on, the 7-day period begins 13 days after kNow, past every bucket.
    auto later = content();
    later.now = kNow + Seconds(20 * 86'400.0);
    EXPECT_TRUE(later.shareRows(true).empty());
}

TEST_F(WhereItWentTest, SessionsOfTheTableAndOfAnOpenProject)
{
    // The oldest session has the most tokens: s0 has 1,000 one hour ago, s12 has 1,012 thirteen
    // hours ago. A list by recency would put s0 first and fail.
    for (int i = 0; i < 13; ++i)
        add(1 + i, i < 9 ? "api" : "web", "m", "s" + std::to_string(i), 1000 + i);
    EXPECT_EQ(content().sessions(12).size(), 12u);
    EXPECT_EQ(content().sessions(12).front().id, "s12");
    // s0 to s8 belong to api, so the limit of 8 drops one of nine; s8 leads with 1,008 tokens.
    const auto api = content().sessions(8, std::string("api"));
    ASSERT_EQ(api.size(), 8u);
    EXPECT_EQ(api.front().id, "s8");
    EXPECT_TRUE(std::ranges::all_of(api, [](const auto& session) { return session.project == "api"; }));
}

TEST_F(WhereItWentTest, MixOfThirtyDaysAndAnEmptyMix)
{
    EXPECT_EQ(
        content().mix().legend, (std::vector<std::string> { "Cached context 0%", "New input 0.0%", "Output 0.0%" }));
    add(24 * 20, "api", "m", "s", 3000, { 1200, 1000, 800 });
    // A 7-day content still counts the bucket of 20 days ago, because the mix has its own 30 days.
    // 1,200 of 3,000 is 40%, 1,000 is 33.3% and 800 is 26.7%.
    const auto mix = content(7).mix();
    EXPECT_EQ(mix.legend, (std::vector<std::string> { "Cached context 40%", "New input 33.3%", "Output 26.7%" }));
}

TEST_F(WhereItWentTest, WeekNoteUsesOnlyTheNewestCycleThatReachedTenPercent)
{
    const double start = unixSeconds(kNow) - 10 * 86'400;
    // The cycles run oldest first, a week apart: for three peaks they begin 31, 24 and 17 days
    // before now.
    const auto past = [&](std::vector<double> peaks) {
        std::vector<AllowanceCycleSummary> cycles;
        for (std::size_t i = 0; i < peaks.size(); ++i)
            cycles.push_back(cycle(start - double(peaks.size() - i) * kWeek, { { 1, peaks[i] } }));
        return cycles;
    };
    add(2, "api", "m", "big", 3'400'000);
    // The cycle that peaked at 10 (the newest at or above 10) holds 12,345,670 tokens, 20 days ago.
    add(24 * 20, "api", "m", "old", 12'345'670);
    add(24 * 27, "api", "m", "older", 99'000'000);
    // 12,345,670 / 10 is about 1.23M tokens per percent, and 3.4M / 1.23M is about 2.8, shown as
    // 3%. The older sessions are larger but lie outside the 7 days, so "big" is the one named.
    auto note = content().weekNote(past({ 40, 10, 8 }));
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "≈1.2M tokens per 1% of week\nLargest session: api · 3.4M ≈ 3% of a week");
    // Without tokens in that cycle: no per-percent line, although the cycle peaking at 40 would qualify.
    ledger.buckets.erase(LocalUsageLedger::bucketKey(hourNumber(kNow) - 24 * 20, "api", "m", "old"));
    EXPECT_EQ(content().weekNote(past({ 40, 10, 8 })), "Largest session: api · 3.4M");
    // The sessions stay in the ledger; without buckets there is still no note.
    ledger.buckets.clear();
    EXPECT_FALSE(content().weekNote({}));
}

TEST_F(WhereItWentTest, SessionLabelsAndTurns)
{
    const auto format = usFormat();
    LocalSession session { "s", "api", std::nullopt, dateFromUnixSeconds(kCycleStart + 22 * kHour),
        dateFromUnixSeconds(kCycleStart + 23 * kHour), 1, 10, { { "small", 2 }, { "large", 8 } } };
    EXPECT_EQ(WhereItWent::sessionLabel(session, format), "Mon, Dec 7, 10:00 PM → 11:00 PM");
    session.end = dateFromUnixSeconds(kCycleStart + 25 * kHour);
    session.branch = "main";
    EXPECT_EQ(WhereItWent::sessionLabel(session, format), "Mon, Dec 7, 10:00 PM → Tue, Dec 8 · main");
    // The models go in as small, large and come out by falling tokens, 8 before 2.
    EXPECT_EQ(WhereItWent::turnsAndModels(session, format), "1 turns · large, small");
    session.turns = 1204;
    EXPECT_TRUE(WhereItWent::turnsAndModels(session, format).starts_with("1,204 turns")) << "grouped";
}

} // namespace
} // namespace tallyvane
