#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <semaphore>

#include "Tallyvane/App/ThermalWatch.h"

namespace tallyvane {
namespace {

// Runs the event loop until `done` holds, five seconds at most.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A sensor read that blocks until the test lets it answer, counting the reads begun.
struct SlowSensor {
    std::atomic<int> reads = 0;
    std::atomic<ThermalState> answer = ThermalState::serious;
    std::counting_semaphore<8> release { 0 };

    ThermalWatch::Read read()
    {
        return [this] {
            ++reads;
            release.acquire();
            return answer.load();
        };
    }
};

TEST(ThermalWatchTest, TheMainThreadNeverWaitsForTheSensorAndHearsOfEachNewState)
{
    SlowSensor sensor;
    ManualClock clock;
    QElapsedTimer constructing;
    constructing.start();
    ThermalWatch watch(clock, sensor.read());
    // The sensor blocks: construction gives up on it after its short wait.
    EXPECT_LT(constructing.elapsed(), 1'000);
    EXPECT_GE(constructing.elapsed(), ThermalWatch::kFirstWait.count() - 1);
    int changed = 0;
    QObject::connect(&watch, &ThermalWatch::changed, [&] { ++changed; });

    // The first question returns at once with nothing known yet.
    EXPECT_EQ(watch.state(), ThermalState::unknown);
    ASSERT_TRUE(waitFor([&] { return sensor.reads == 1; }));
    // Asked again while the read runs: no second read.
    EXPECT_EQ(watch.state(), ThermalState::unknown);
    sensor.release.release();
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
    EXPECT_EQ(watch.state(), ThermalState::serious);

    // Within the interval the state kept is the answer; after it, a new read, and an unchanged
    // answer announces nothing.
    clock.advance(Seconds(ThermalWatch::kInterval - 1));
    EXPECT_EQ(watch.state(), ThermalState::serious);
    EXPECT_EQ(sensor.reads, 1);
    clock.advance(Seconds(1));
    EXPECT_EQ(watch.state(), ThermalState::serious);
    ASSERT_TRUE(waitFor([&] { return sensor.reads == 2; }));
    sensor.release.release();

    // The next read starts once the last has answered and the interval passed again.
    clock.advance(Seconds(ThermalWatch::kInterval));
    sensor.answer = ThermalState::critical;
    sensor.release.release();
    ASSERT_TRUE(waitFor([&] {
        watch.state();
        return sensor.reads == 3;
    }));
    ASSERT_TRUE(waitFor([&] { return changed == 2; }));
    EXPECT_EQ(watch.state(), ThermalState::critical);
    // Serious, then critical: the unchanged second answer announced nothing.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(sensor.reads, 3);
}

// A sensor that answers at once is known from construction on, before any event is handled: the
// first briefing reads its state, and its posted reply announces nothing.
TEST(ThermalWatchTest, TheFirstReadIsKnownAtConstruction)
{
    std::atomic<int> reads = 0;
    ManualClock clock;
    ThermalWatch watch(clock, [&] {
        ++reads;
        return ThermalState::serious;
    });
    EXPECT_EQ(watch.state(), ThermalState::serious);
    EXPECT_EQ(reads, 1);
    int changed = 0;
    QObject::connect(&watch, &ThermalWatch::changed, [&] { ++changed; });
    EXPECT_EQ(reads, 1) << "no second read within the interval";
    // A second read starts only once the first reply was handled.
    clock.advance(Seconds(ThermalWatch::kInterval));
    ASSERT_TRUE(waitFor([&] {
        watch.state();
        return reads == 2;
    }));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(watch.state(), ThermalState::serious);
}

} // namespace
} // namespace tallyvane
