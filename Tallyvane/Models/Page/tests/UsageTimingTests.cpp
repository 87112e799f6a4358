// Which source the "When you use it" section reads and what it says about it.
#include <gtest/gtest.h>

#include "Tallyvane/Models/Page/UsageTiming.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;

TEST(UsageTiming, GapToleranceFollowsTheRefreshInterval)
{
    // The values fit three intervals with a floor of 600 s: 3 × 300 = 900, while 3 × 180 = 540 and
    // the negative interval both end at 600.
    EXPECT_EQ(UsageTiming::gapTolerance(180), 600);
    EXPECT_EQ(UsageTiming::gapTolerance(300), 900);
    EXPECT_EQ(UsageTiming::gapTolerance(-5), 600);
}

TEST(UsageTiming, AllowanceRisesLandOnTheLaterReadingsWeekdayAndHour)
{
    // Sunday 2026-12-13 10:20 UTC, 500 s after the previous reading of the same week.
    const Date later = dateFromUnixSeconds(kCycleStart + 6 * 86'400 + 10 * kHour + 20 * 60);
    const Date reset = dateFromUnixSeconds(kCycleStart + kWeek);
    ModelInsights insights;
    insights.kind = ModelKind::claude();
    insights.now = later + Seconds(60);
    // Both readings carry the same reset, so they belong to one weekly window and the rise between
    // them is 41.5 - 40 = 1.5 points.
    insights.samples = { { later - Seconds(500), 40, reset }, { later, 41.5, reset } };
    auto timing = UsageTiming::make(insights, Calendar::utc(), 180);
    EXPECT_FALSE(timing.fromLedger);
    // Rows count weekdays from Monday as 0, so Sunday is 6, and columns are hours, so 10:20 falls
    // in 10.
    EXPECT_DOUBLE_EQ(timing.grid[6][10], 1.5);
    EXPECT_TRUE(timing.hasData());
    EXPECT_EQ(timing.subtitle(), "Allowance readings · last 30 days");
    EXPECT_EQ(timing.unitText(1.5), "1.5% of weekly allowance");

    // 1,000 s exceeds the 600 s tolerance for a 180 s interval, so the only pair is dropped and no
    // data remains.
    insights.samples.front().time = later - Seconds(1000);
    EXPECT_FALSE(UsageTiming::make(insights, Calendar::utc(), 180).hasData()) << "1,000 s apart at a 180 s interval";
}

TEST(UsageTiming, TheToolsLedgerIsReadOnlyOnItsOwnProvidersPage)
{
    LocalUsageLedger ledger(LocalUsageTool::claude);
    const Date now = dateFromUnixSeconds(kCycleStart + 3 * 86'400);
    // Five hours before now lies well inside the 30 days the section covers.
    const std::int64_t hour = hourNumber(now) - 5;
    ledger.buckets["b"] = { hour, "api", "opus", "s", 2'500, 0, 0, 0, 1 };
    ModelInsights insights;
    insights.now = now;
    // The index is made from the ledger as it stands, so the bucket has to be added first.
    insights.ledger = std::make_shared<const LocalUsageHourIndex>(ledger);
    // Both kinds get the same ledger; "claude.team" must ignore it and, having no samples either,
    // ends up without data.
    for (const auto& [kind, fromLedger, info] : std::vector<std::tuple<ModelKind, bool, std::string>> {
             { ModelKind::claude(), true, "Tokens recorded by Claude Code on this computer" },
             { ModelKind { "claude.team" }, false, "Weekly allowance points used" } }) {
        insights.kind = kind;
        const auto timing = UsageTiming::make(insights, Calendar::utc(), 180);
        EXPECT_EQ(timing.fromLedger, fromLedger) << kind.rawValue;
        EXPECT_TRUE(timing.info().starts_with(info)) << timing.info();
        EXPECT_EQ(timing.hasData(), fromLedger) << kind.rawValue;
        if (fromLedger) {
            // With a single bucket the first day holds the whole total; begin() is read only in
            // the ledger case, where an entry exists.
            EXPECT_EQ(timing.dailyTokens.begin()->second, 2'500);
            // 2,500 reads "2K", not "3K", so a change in rounding shows up here.
            EXPECT_EQ(timing.unitText(2'500), "2K tokens over 30 days");
        }
    }
}

} // namespace
} // namespace tallyvane
