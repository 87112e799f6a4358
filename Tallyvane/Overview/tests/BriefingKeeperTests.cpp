/*
 * Checks when a BriefingKeeper builds its briefing and when it hands out the one it already has.
 * The keeper gets a callback that supplies the sources and a clock; the tests count the callback's
 * runs in reads. A call to invalidate() costs nothing until the next read, and probe results that
 * differ lead to a single rebuild.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Overview/BriefingKeeper.h"
#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;

TEST(BriefingKeeper, BuiltOnlyWhenReadFromTheStoresOfThatMoment)
{
    FakeStores stores;
    ManualClock clock(stores.now);
    int reads = 0;
    BriefingKeeper keeper(
        [&] {
            ++reads;
            return stores.sources();
        },
        clock);

    keeper.invalidate();
    keeper.invalidate();
    stores.bytes(local(2026, 6, 10, 9), 5);
    keeper.invalidate();
    EXPECT_EQ(reads, 0) << "nobody read it";
    EXPECT_EQ(keeper.briefing().bytesToday, 5);
    EXPECT_EQ(keeper.briefing().now, stores.now);
    EXPECT_EQ(reads, 1);

    // The clock moves on while stores.now stays put, so a briefing stamped 60 seconds later must
    // have its moment from the clock.
    clock.advance(Seconds(60));
    keeper.invalidate();
    EXPECT_EQ(keeper.briefing().now, stores.now + Seconds(60));
    EXPECT_EQ(reads, 2);
}

TEST(BriefingKeeper, CopiesTheProbesLatestResultsIntoTheNextBriefing)
{
    FakeStores stores;
    ManualClock clock(stores.now);
    int reads = 0;
    BriefingKeeper keeper(
        [&] {
            ++reads;
            return stores.sources();
        },
        clock);
    EXPECT_TRUE(keeper.briefing().providers.empty());
    const std::vector<ProviderStatus> providers { { "Anthropic", "https://status.example.test",
        ProviderStatus::Level::major, "Outage", { "API errors" } } };
    const NetworkPath path { "192.0.2.1", 2.0, 14.0, 21.0, stores.now };
    keeper.setProbeResults(providers, path);
    EXPECT_EQ(keeper.briefing().providers, providers);
    EXPECT_EQ(keeper.briefing().path, path);
    ASSERT_FALSE(keeper.briefing().attention.empty()) << "a major provider needs attention";
    EXPECT_EQ(keeper.briefing().attention.front().title, "Anthropic: Outage");
    // One run for the empty briefing at the top and one after the probe results; the four reads in
    // between share that second build.
    EXPECT_EQ(reads, 2);
    keeper.setProbeResults(providers, path);
    keeper.briefing();
    EXPECT_EQ(reads, 2) << "the same results leave the briefing as it is";
}

} // namespace
} // namespace tallyvane
