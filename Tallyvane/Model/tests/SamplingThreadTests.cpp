#include "Tallyvane/Model/SamplingThread.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TestGate.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"

using namespace tallyvane;

namespace {

// When each job ran, by the clock, and on which thread.
struct RunLog {
    std::mutex mutex;
    std::vector<std::pair<int, double>> runs; // job, seconds since the start
    std::vector<std::thread::id> threads;
};

class SamplingThreadTest : public ::testing::Test {
protected:
    // Starts a job that logs its run.
    void startLogged(int job, Seconds pause, Seconds grain = Seconds(1), std::stop_token stop = {})
    {
        thread.startAfter(
            pause, std::move(stop),
            [this, job] {
                const std::lock_guard lock(log.mutex);
                log.runs.emplace_back(job, (clock.now() - start).count());
                log.threads.push_back(std::this_thread::get_id());
            },
            grain);
    }
    std::vector<std::pair<int, double>> runs()
    {
        const std::lock_guard lock(log.mutex);
        return log.runs;
    }

    const Date start = dateFromUnixSeconds(1'700'000'000.0);
    ManualLoopClock clock { start };
    RunLog log;
    SamplingThread thread { clock };
};

// A job runs at the first wake-up of its grid at or after its time, never sooner; whole seconds
// by default, quarter seconds for a job that asks for them.
TEST_F(SamplingThreadTest, AJobRunsAtTheFirstWakeUpAtOrAfterItsTime)
{
    struct Case {
        double pause;
        double grain;
        double runsAt; // seconds since the start; the job is started at 0.3
    };
    const std::vector<Case> cases {
        { 2.0, 1, 3.0 }, // due at 2.3
        { 0.7, 1, 1.0 }, // due on a whole second
        { 0.0, 1, 1.0 }, // "at once" is the next wake-up
        { 0.4, 0.25, 0.75 }, // due at 0.7, on a quarter-second grid
        { 0.2, 0.25, 0.5 },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.pause);
        ManualLoopClock own { start };
        SamplingThread sampling { own };
        std::atomic<double> ranAt = -1;
        own.advance(Seconds(0.3));
        sampling.startAfter(
            Seconds(each.pause), {}, [&] { ranAt = (own.now() - start).count(); }, Seconds(each.grain));
        own.advance(Seconds(each.runsAt - 0.3 - 0.01));
        EXPECT_EQ(ranAt.load(), -1) << "ran before its wake-up";
        own.advance(Seconds(0.01));
        EXPECT_DOUBLE_EQ(ranAt.load(), each.runsAt);
    }
}

// Jobs due within one second share its wake-up; the thread counts one wake-up for them, on its
// own thread, in the order they were started.
TEST_F(SamplingThreadTest, JobsDueTogetherRunInOneWakeUp)
{
    clock.advance(Seconds(0.1));
    startLogged(1, Seconds(1.8)); // due at 1.9
    startLogged(2, Seconds(1.2)); // due at 1.3
    startLogged(3, Seconds(2.1)); // due at 2.2: the next second
    clock.advance(Seconds(0)); // the thread waits again once it saw them
    const auto before = thread.wakeups();
    clock.advance(Seconds(1.9));
    EXPECT_EQ(thread.wakeups(), before + 1);
    EXPECT_EQ(runs(), (std::vector<std::pair<int, double>> { { 1, 2.0 }, { 2, 2.0 } }));
    clock.advance(Seconds(1));
    EXPECT_EQ(thread.wakeups(), before + 2);
    EXPECT_EQ(runs().back(), (std::pair<int, double> { 3, 3.0 }));
    const std::lock_guard lock(log.mutex);
    for (const auto id : log.threads)
        EXPECT_EQ(id, log.threads.front());
    EXPECT_NE(log.threads.front(), std::this_thread::get_id());
}

// What the jobs of one wake-up post for the tick goes in one batch once the last of them ran, so
// readings taken together are applied in the same turn.
TEST_F(SamplingThreadTest, CallsPostedByTheJobsOfOneWakeUpReachTheTickTogether)
{
    MainThread::SharedTick tick(Seconds(2));
    std::vector<int> applied;
    auto gate = std::make_shared<TestGate>();
    gate->close();
    thread.startAfter(Seconds(1), {}, [this, &applied] { thread.postAtTick([&applied] { applied.push_back(1); }); });
    thread.startAfter(Seconds(1), {}, [this, &applied, gate] {
        gate->pass();
        thread.postAtTick([&applied] { applied.push_back(2); });
    });
    std::thread advance([this] { clock.advance(Seconds(1)); });
    gate->awaitArrivals(1); // the first job ran, the second waits
    tick.turn();
    drainEvents();
    EXPECT_TRUE(applied.empty()) << "the first job's call waits for the wake-up's last job";
    gate->open();
    advance.join();
    ASSERT_TRUE(pumpUntil([&] {
        tick.turn();
        return !applied.empty();
    }));
    EXPECT_EQ(applied, (std::vector<int> { 1, 2 }));
}

// A recurring job that starts itself again from its run keeps its step exactly, whole seconds or
// quarters, however late in its wake-up it ran.
TEST_F(SamplingThreadTest, AJobStartedFromAJobCountsFromItsWakeUp)
{
    struct Repeat {
        SamplingThread& thread;
        ManualLoopClock& clock;
        Date start;
        std::mutex mutex;
        std::vector<double> times;
        void run(const std::shared_ptr<Repeat>& self)
        {
            const std::lock_guard lock(mutex);
            times.push_back((clock.now() - start).count());
            const double next = times.size() < 4 ? 1 : 0.25;
            thread.startAfter(
                Seconds(next), {}, [self] { self->run(self); }, Seconds(next));
        }
    };
    auto repeat = std::shared_ptr<Repeat>(new Repeat { thread, clock, start, {}, {} });
    clock.advance(Seconds(0.5));
    thread.startAfter(Seconds(0.2), {}, [repeat] { repeat->run(repeat); });
    for (int step = 0; step < 24; ++step) {
        clock.advance(Seconds(0.125));
        clock.advance(Seconds(0.125));
    }
    std::vector<double> times;
    {
        const std::lock_guard lock(repeat->mutex);
        times = repeat->times;
    }
    ASSERT_GE(times.size(), 8U);
    EXPECT_EQ(std::vector<double>(times.begin(), times.begin() + 8),
        (std::vector<double> { 1, 2, 3, 4, 4.25, 4.5, 4.75, 5 }));
}

// A stop drops a job that waits for its wake-up without running it; end() waits for one that
// runs, and so does the thread's end.
TEST_F(SamplingThreadTest, AStopDropsAPendingJobAndTheEndWaitsForARunningOne)
{
    std::stop_source pending;
    startLogged(1, Seconds(1), Seconds(1), pending.get_token());
    std::stop_source ended;
    startLogged(2, Seconds(1), Seconds(1), ended.get_token());
    startLogged(3, Seconds(1));
    pending.request_stop();
    thread.end(ended);
    clock.advance(Seconds(2));
    EXPECT_EQ(runs(), (std::vector<std::pair<int, double>> { { 3, 1.0 } }));

    for (const bool byEnd : { true, false }) {
        SCOPED_TRACE(byEnd);
        auto sampling = std::make_unique<SamplingThread>(clock);
        auto gate = std::make_shared<TestGate>();
        gate->close();
        std::atomic<bool> finished = false;
        std::stop_source source;
        // Due now, on a whole second: it runs without the clock moving, and holds the thread.
        sampling->startAfter(Seconds(0), source.get_token(), [&] {
            gate->pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
        gate->awaitArrivals(1);
        std::jthread opener([gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate->open();
        });
        if (byEnd)
            sampling->end(source);
        else
            sampling.reset();
        EXPECT_TRUE(finished.load()) << "returned while the job ran";
    }
}

QCoro::Task<> awaitOnThread(SamplingThread& thread, Seconds pause, std::stop_token stop,
    std::optional<WorkResult<double>>& outcome, const ManualLoopClock& clock, Date start, std::atomic<int>& calls)
{
    auto call = [&clock, start, &calls](std::stop_token) {
        ++calls;
        return (clock.now() - start).count();
    };
    outcome.emplace(co_await thread.runAfter(pause, std::move(stop), call));
}

// A loop's call waits on the thread for its time and replies on the main thread; a stop cancels
// the loop at once and the call never runs.
TEST_F(SamplingThreadTest, ALoopsCallRunsAfterItsPauseAndAStopDropsIt)
{
    std::atomic<int> calls = 0;
    std::optional<WorkResult<double>> done;
    auto loop = awaitOnThread(thread, Seconds(2.5), {}, done, clock, start, calls);
    clock.advance(Seconds(2));
    drainEvents();
    EXPECT_FALSE(done);
    clock.advance(Seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return done.has_value(); }));
    EXPECT_DOUBLE_EQ(done->value(), 3.0);

    std::optional<WorkResult<double>> stopped;
    std::stop_source stop;
    auto cancelled = awaitOnThread(thread, Seconds(1), stop.get_token(), stopped, clock, start, calls);
    stop.request_stop();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->isCancelled());
    clock.advance(Seconds(2));
    drainEvents();
    EXPECT_EQ(calls.load(), 1) << "the stopped call ran";
}

QCoro::Task<> awaitRepeated(SamplingThread& thread, std::function<Seconds()> again,
    std::function<std::optional<double>()> pass, std::optional<WorkResult<std::optional<double>>>& outcome)
{
    auto call = [pass](std::stop_token) { return pass(); };
    outcome.emplace(co_await thread.runUntil(Seconds(0), std::move(again), {}, call));
}

// A call that has nothing to hand back runs again after the pause again() gives, read before each
// one, on the thread alone: the loop resumes once, with the first value.
TEST_F(SamplingThreadTest, ACallWithNothingToHandBackRunsAgainUntilItHasAValue)
{
    std::atomic<int> interval = 3;
    std::mutex mutex;
    std::vector<double> calls;
    const auto pass = [&]() -> std::optional<double> {
        const std::lock_guard lock(mutex);
        calls.push_back((clock.now() - start).count());
        if (calls.size() == 2)
            interval = 2;
        if (calls.size() < 4)
            return std::nullopt;
        return calls.back();
    };
    std::optional<WorkResult<std::optional<double>>> outcome;
    clock.advance(Seconds(0.5));
    auto loop = awaitRepeated(
        thread, [&] { return Seconds(interval.load()); }, pass, outcome);
    clock.advance(Seconds(7));
    drainEvents();
    EXPECT_FALSE(outcome) << "a call with nothing to hand back woke the loop";
    clock.advance(Seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->value(), std::optional<double>(8.0));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(calls, (std::vector<double> { 1, 4, 6, 8 }));
}

} // namespace
