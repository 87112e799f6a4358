#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "Tallyvane/Overview/BriefingKeeper.h"
#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;

TEST(BriefingKeeper, BuiltOnlyWhenReadFromTheStoresOfThatMomentAndAnnouncedOncePerTurn)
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
    int changes = 0;
    QObject::connect(&keeper, &BriefingKeeper::changed, [&] { ++changes; });

    keeper.invalidate();
    keeper.invalidate();
    stores.bytes(local(2026, 6, 10, 9), 5);
    keeper.invalidate();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reads, 0) << "nobody read it";
    EXPECT_EQ(keeper.briefing().bytesToday, 5);
    EXPECT_EQ(keeper.briefing().now, stores.now);
    EXPECT_EQ(reads, 1);

    clock.advance(Seconds(60));
    keeper.invalidate();
    EXPECT_EQ(keeper.briefing().now, stores.now + Seconds(60));
    EXPECT_EQ(reads, 2);
}

// Counts the calls queued to one object.
class QueuedCalls final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::MetaCall;
        return false;
    }
};

TEST(BriefingKeeper, AnnouncesNothingWhileNothingListens)
{
    FakeStores stores;
    ManualClock clock(stores.now);
    BriefingKeeper keeper([&] { return stores.sources(); }, clock);
    QueuedCalls queued;
    keeper.installEventFilter(&queued);

    keeper.invalidate();
    QCoreApplication::processEvents();
    EXPECT_EQ(queued.count, 0) << "a store change with the overview closed costs no turn of the event loop";

    int changes = 0;
    QObject::connect(&keeper, &BriefingKeeper::changed, [&] { ++changes; });
    keeper.invalidate();
    QCoreApplication::processEvents();
    EXPECT_EQ(queued.count, 1);
    EXPECT_EQ(changes, 1);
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
    EXPECT_EQ(reads, 2);
    keeper.setProbeResults(providers, path);
    keeper.briefing();
    EXPECT_EQ(reads, 2) << "the same results leave the briefing as it is";
}

} // namespace
} // namespace tallyvane
