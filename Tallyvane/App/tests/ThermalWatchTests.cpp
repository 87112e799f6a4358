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
    ThermalWatch watch(clock, sensor.read());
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

// Construction never waits for the sensor, not even for one that answers at once: its answer is
// kept when the main thread handles it and announced like any new state, so the briefing that
// was drawn without it is drawn again.
TEST(ThermalWatchTest, TheFirstAnswerArrivesAsAChange)
{
    std::atomic<int> reads = 0;
    ManualClock clock;
    ThermalWatch watch(clock, [&] {
        ++reads;
        return ThermalState::serious;
    });
    // Until the main thread handles the answer, the first briefing reads the state as unknown.
    EXPECT_EQ(watch.state(), ThermalState::unknown);
    int changed = 0;
    QObject::connect(&watch, &ThermalWatch::changed, [&] { ++changed; });
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
    EXPECT_EQ(watch.state(), ThermalState::serious);
    EXPECT_EQ(reads, 1) << "no second read within the interval";
    // A second read starts only once the first reply was handled; the same answer is no change.
    clock.advance(Seconds(ThermalWatch::kInterval));
    ASSERT_TRUE(waitFor([&] {
        watch.state();
        return reads == 2;
    }));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(watch.state(), ThermalState::serious);
}

} // namespace
} // namespace tallyvane
