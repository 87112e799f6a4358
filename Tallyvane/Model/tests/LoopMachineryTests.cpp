#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "Tallyvane/Model/GenerationTable.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopSleep.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/TaskTable.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"

using namespace tallyvane;

namespace {

constexpr Seconds kHour(3600);

QCoro::Task<> sleepOnce(LoopClock& clock, Seconds delay, std::stop_token stop, std::optional<bool>& outcome)
{
    const bool elapsed = co_await clock.sleep(delay, std::move(stop));
    outcome = elapsed;
}

// A pass every `period`, counted, until stopped.
QCoro::Task<> tick(LoopClock& clock, Seconds period, std::stop_token stop, std::vector<Date>& passes)
{
    for (;;) {
        const bool elapsed = co_await clock.sleep(period, stop);
        if (!elapsed)
            co_return;
        passes.push_back(clock.now());
    }
}

TEST(ManualLoopClockTest, ThreeHourSleepFinishesInMilliseconds)
{
    ManualLoopClock clock;
    const Date start = clock.now();
    const auto began = std::chrono::steady_clock::now();
    std::optional<bool> outcome;
    auto task = sleepOnce(clock, 3 * kHour, {}, outcome);
    clock.advance(3 * kHour - Seconds(1));
    EXPECT_FALSE(outcome.has_value());
    clock.advance(Seconds(1));
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(clock.now(), start + 3 * kHour);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
}

// One advance drives a loop through every wait that falls within it, time standing at each due
// time as the loop sees it.
TEST(ManualLoopClockTest, OneAdvanceRunsEveryPassDueWithinIt)
{
    ManualLoopClock clock;
    const Date start = clock.now();
    std::stop_source stop;
    std::vector<Date> passes;
    auto task = tick(clock, Seconds(3), stop.get_token(), passes);
    clock.advance(3 * kHour + Seconds(2));
    ASSERT_EQ(passes.size(), 3600U);
    EXPECT_EQ(passes.front(), start + Seconds(3));
    EXPECT_EQ(passes.back(), start + 3 * kHour);
    EXPECT_EQ(clock.now(), start + 3 * kHour + Seconds(2));
    stop.request_stop();
    ASSERT_TRUE(pumpUntil([&] { return task.isReady(); }));
    EXPECT_EQ(clock.pendingTimers(), 0U);
}

TEST(ManualLoopClockTest, TimersFireInDueOrderAndADroppedOneNever)
{
    ManualLoopClock clock;
    std::vector<int> fired;
    auto late = clock.after(Seconds(20), [&] { fired.push_back(20); });
    auto early = clock.after(Seconds(10), [&] { fired.push_back(10); });
    auto dropped = clock.after(Seconds(15), [&] { fired.push_back(15); });
    auto bad = clock.after(Seconds(std::numeric_limits<double>::quiet_NaN()), [&] { fired.push_back(0); });
    dropped.reset();
    clock.advance(Seconds(30));
    EXPECT_EQ(fired, (std::vector<int> { 0, 10, 20 }));
    EXPECT_EQ(clock.pendingTimers(), 0U);
}

// A thread of its own waits on the clock through a pauser: it runs at each of its due times,
// before the timers due at the same time, and each advance returns only once it waits again. The
// thread is counted from the pauser's making, so one that is slow to reach its first wait is
// not skipped.
TEST(ManualLoopClockTest, APauserThreadRunsInStepWithTheTimers)
{
    ManualLoopClock clock;
    const Date start = clock.now();
    std::mutex mutex;
    std::vector<std::pair<std::string, double>> log;
    auto note = [&](std::string what) {
        std::lock_guard lock(mutex);
        log.emplace_back(std::move(what), (clock.now() - start).count());
    };
    auto timer = clock.after(Seconds(2), [&] { note("timer"); });
    std::jthread thread([&, pauser = clock.pauser()](std::stop_token stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (pauser->pause(Seconds(1), stop))
            note("pass");
    });
    clock.advance(Seconds(3.5));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(log,
            (std::vector<std::pair<std::string, double>> {
                { "pass", 1 }, { "pass", 2 }, { "timer", 2 }, { "pass", 3 } }));
    }
    thread.request_stop();
    thread.join();
    // A dropped pauser holds no advance back.
    clock.advance(Seconds(10));
    EXPECT_EQ(clock.now(), start + Seconds(13.5));
}

TEST(ManualLoopClockTest, SpreadStaysWithinItsRange)
{
    ManualLoopClock clock;
    EXPECT_EQ(clock.spread(0, 15), 0);
    clock.setSpread(40);
    EXPECT_EQ(clock.spread(0, 15), 15);
    EXPECT_EQ(clock.spread(5, 5), 5);
    auto& system = LoopClock::system();
    for (int i = 0; i < 200; ++i) {
        const auto drawn = system.spread(0, 15);
        ASSERT_GE(drawn, 0);
        ASSERT_LE(drawn, 15);
    }
    EXPECT_EQ(system.spread(7, 3), 7);
}

// The program's clock: a stop ends an hour's wait at once, and a wait of nothing (or of NaN) ends
// at the next turn of the event loop.
TEST(SystemLoopClockTest, StopEndsAWaitAtOnceAndAnEmptyWaitPasses)
{
    auto& clock = LoopClock::system();
    std::stop_source stop;
    std::optional<bool> hour;
    std::optional<bool> none;
    std::optional<bool> nan;
    auto waiting = sleepOnce(clock, kHour, stop.get_token(), hour);
    auto empty = sleepOnce(clock, Seconds(0), {}, none);
    auto broken = sleepOnce(clock, Seconds(std::numeric_limits<double>::quiet_NaN()), {}, nan);
    ASSERT_TRUE(pumpUntil([&] { return none && nan; }));
    EXPECT_EQ(none, true);
    EXPECT_EQ(nan, true);
    EXPECT_FALSE(hour.has_value());
    stop.request_stop();
    EXPECT_EQ(hour, false); // resumed inside request_stop
    EXPECT_TRUE(waiting.isReady());

    // A stop requested before the wait also ends it at the next turn, never inside the call.
    std::optional<bool> stopped;
    auto before = sleepOnce(clock, kHour, stop.get_token(), stopped);
    EXPECT_FALSE(stopped.has_value());
    ASSERT_TRUE(pumpUntil([&] { return stopped.has_value(); }));
    EXPECT_EQ(stopped, false);
}

// The program's pauser: a short pause passes in about its time, a stop ends an hour's at once.
TEST(SystemLoopClockTest, APauserWaitsItsTimeAndAStopEndsItAtOnce)
{
    auto pauser = LoopClock::system().pauser();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(pauser->pause(Seconds(0.05), {}));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(50));

    std::stop_source stop;
    std::optional<bool> hour;
    std::jthread waiting([&] { hour = pauser->pause(kHour, stop.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    waiting.join();
    EXPECT_EQ(hour, false);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
}

QCoro::Task<> sleepCountingSuspendOnce(
    LoopClock& clock, Seconds delay, std::stop_token stop, std::optional<bool>& outcome)
{
    const bool elapsed = co_await clock.sleepCountingSuspend(delay, std::move(stop));
    outcome = elapsed;
}

// The kernel's list of this process's timerfds armed on CLOCK_BOOTTIME.
int bootClockTimers()
{
    constexpr int kBootTime = 7; // CLOCK_BOOTTIME, as fdinfo lists a timerfd's clock
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:[timerfd]")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);)
            if (line.starts_with("clockid:") && std::stoi(line.substr(8)) == kBootTime)
                ++count;
    }
    return count;
}

// A pause that must count time asleep is armed on CLOCK_BOOTTIME (steady_clock and Qt's timers stop
// during a suspend); it passes in its time, and a stop ends it at once and disarms it.
TEST(SystemLoopClockTest, ASuspendCountingWaitRunsOnTheBootClock)
{
    auto& clock = LoopClock::system();
    const int before = bootClockTimers();
    std::stop_source stop;
    std::optional<bool> hour;
    auto waiting = sleepCountingSuspendOnce(clock, kHour, stop.get_token(), hour);
    EXPECT_EQ(bootClockTimers(), before + 1);

    std::optional<bool> brief;
    const auto began = std::chrono::steady_clock::now();
    auto passing = sleepCountingSuspendOnce(clock, Seconds(0.05), {}, brief);
    ASSERT_TRUE(pumpUntil([&] { return brief.has_value(); }));
    EXPECT_EQ(brief, true);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(50));
    EXPECT_FALSE(hour.has_value());

    stop.request_stop();
    EXPECT_EQ(hour, false);
    EXPECT_EQ(bootClockTimers(), before);
}

// A timer that sets its successor from its own callback, dropping itself only then (as a repeating
// update does): Qt hands the freed timer id straight to the successor, which must still fire.
TEST(SystemLoopClockTest, ATimerReplacedFromItsOwnCallbackKeepsItsSuccessor)
{
    auto& clock = LoopClock::system();
    int fired = 0;
    std::unique_ptr<LoopTimer> current;
    std::function<void()> arm = [&] {
        current = clock.after(Seconds(0), [&] {
            ++fired;
            if (fired < 4)
                arm();
        });
    };
    arm();
    EXPECT_TRUE(pumpUntil([&] { return fired == 4; }));
    current.reset();
}

struct Outcome {
    std::optional<WorkResult<int>> result;
    Qt::HANDLE resumedOn = nullptr;
    Qt::HANDLE ranOn = nullptr;
};

QCoro::Task<> readOnWorker(LoopWorkers& workers, std::stop_token stop, int value, Outcome& outcome)
{
    auto read = [value, &outcome](std::stop_token) {
        outcome.ranOn = QThread::currentThreadId();
        if (value < 0)
            throw MeterError::unavailable("No reading.");
        return value;
    };
    auto result = co_await workers.run(std::move(stop), read);
    outcome.resumedOn = QThread::currentThreadId();
    outcome.result.emplace(std::move(result));
}

// A call runs on a pool thread and the loop resumes on the main thread with its value or its
// exception; after a stop requested before the await nothing runs and the loop resumes cancelled.
TEST(LoopWorkersTest, CallRunsOnAWorkerAndTheLoopResumesOnTheMainThread)
{
    LoopWorkers workers;
    const auto main = QThread::currentThreadId();
    Outcome value;
    Outcome failure;
    auto first = readOnWorker(workers, {}, 42, value);
    auto second = readOnWorker(workers, {}, -1, failure);
    ASSERT_TRUE(pumpUntil([&] { return value.result && failure.result; }));

    EXPECT_NE(value.ranOn, main);
    EXPECT_EQ(value.resumedOn, main);
    EXPECT_EQ(failure.resumedOn, main);
    ASSERT_TRUE(value.result->ok());
    EXPECT_EQ(value.result->value(), 42);
    EXPECT_FALSE(failure.result->ok());
    EXPECT_FALSE(failure.result->isCancelled());
    EXPECT_THROW(failure.result->value(), MeterError);

    std::stop_source stop;
    stop.request_stop();
    Outcome skipped;
    auto third = readOnWorker(workers, stop.get_token(), 1, skipped);
    EXPECT_FALSE(skipped.result.has_value());
    ASSERT_TRUE(pumpUntil([&] { return skipped.result.has_value(); }));
    EXPECT_TRUE(skipped.result->isCancelled());
    EXPECT_THROW(skipped.result->value(), Cancelled);
    EXPECT_EQ(skipped.ranOn, nullptr);
}

QCoro::Task<> readAtTick(LoopWorkers& workers, int value, std::optional<int>& got)
{
    auto read = [value](std::stop_token) { return value; };
    auto result = co_await workers.runAtTick({}, read);
    got = result.value();
}

// While a shared tick runs, a reply posted for it waits for the tick's turn and is applied there;
// without a tick, and once the tick ends, it comes at the next turn of the event loop.
TEST(LoopWorkersTest, AReplyForTheSharedTickWaitsForItsTurn)
{
    LoopWorkers workers;
    std::optional<int> unticked;
    auto plain = readAtTick(workers, 1, unticked);
    ASSERT_TRUE(pumpUntil([&] { return unticked.has_value(); }));

    std::optional<int> held;
    std::optional<int> left;
    {
        MainThread::SharedTick tick(Seconds(2));
        auto first = readAtTick(workers, 2, held);
        // A pool thread counts itself idle only once its reply is handed over.
        ASSERT_TRUE(pumpUntil([&] { return workers.active() == 0; }));
        drainEvents();
        EXPECT_FALSE(held.has_value());
        tick.turn();
        EXPECT_EQ(held, 2);

        auto second = readAtTick(workers, 3, left);
        ASSERT_TRUE(pumpUntil([&] { return workers.active() == 0; }));
        drainEvents();
        EXPECT_FALSE(left.has_value());
    }
    ASSERT_TRUE(pumpUntil([&] { return left.has_value(); }));
    EXPECT_EQ(left, 3);
}

// A pause asked for in the tick's turn runs on to a later turn; elsewhere there is none to align to.
TEST(LoopWorkersTest, APauseInTheTicksTurnEndsOnALaterTurn)
{
    EXPECT_FALSE(MainThread::pauseToTick(Seconds(3)));
    MainThread::SharedTick tick(Seconds(2));
    EXPECT_FALSE(MainThread::pauseToTick(Seconds(3))) << "outside the turn";
    std::vector<std::optional<Seconds>> pauses;
    MainThread::postAtTick([&] {
        for (const double rest : { 3.0, 4.0, 5.0, 0.5, -1.0 })
            pauses.push_back(MainThread::pauseToTick(Seconds(rest)));
    });
    tick.turn();
    EXPECT_EQ(
        pauses, (std::vector<std::optional<Seconds>> { Seconds(4), Seconds(4), Seconds(6), Seconds(2), Seconds(2) }));
    EXPECT_FALSE(MainThread::pauseToTick(Seconds(3)));
}

QCoro::Task<> waitForever(LoopClock& clock, std::stop_token stop, std::vector<std::string>& log, std::string name)
{
    co_await clock.sleep(kHour, stop);
    log.push_back(name + (stop.stop_requested() ? " stopped" : " elapsed"));
}

// One loop per key: starting a key's loop again cancels the old one; cancel removes the entry;
// replace also advances the key's generation and hands the new value to the loop.
TEST(TaskTableTest, OneLoopPerKeyAndReplaceAdvancesTheGeneration)
{
    ManualLoopClock clock;
    std::vector<std::string> log;
    GenerationTable epochs;
    {
        TaskTable tasks;
        tasks.start("codex", [&](std::stop_token stop) { return waitForever(clock, stop, log, "first"); });
        tasks.start("codex", [&](std::stop_token stop) { return waitForever(clock, stop, log, "second"); });
        tasks.start("gemini", [&](std::stop_token stop) { return waitForever(clock, stop, log, "gemini"); });
        ASSERT_TRUE(pumpUntil([&] { return log.size() == 1; }));
        EXPECT_EQ(log, std::vector<std::string> { "first stopped" });
        EXPECT_TRUE(tasks.running("codex"));

        Generation given;
        const Generation returned = tasks.replace("codex", epochs, [&](std::stop_token stop, Generation generation) {
            given = generation;
            return waitForever(clock, stop, log, "third");
        });
        EXPECT_EQ(given.value, 1U);
        EXPECT_EQ(returned, given);
        EXPECT_EQ(epochs.current("codex"), given);
        ASSERT_TRUE(pumpUntil([&] { return log.size() == 2; }));
        EXPECT_EQ(log.back(), "second stopped");

        tasks.cancel("gemini");
        EXPECT_FALSE(tasks.contains("gemini"));
        tasks.cancel("claude"); // none: nothing happens
        ASSERT_TRUE(pumpUntil([&] { return log.size() == 3; }));
        EXPECT_EQ(log.back(), "gemini stopped");

        clock.advance(kHour);
        EXPECT_EQ(log.back(), "third elapsed");
        EXPECT_TRUE(tasks.contains("codex"));
        EXPECT_FALSE(tasks.running("codex")); // ended by itself; the handle stays until replaced

        tasks.start("codex", [&](std::stop_token stop) { return waitForever(clock, stop, log, "fourth"); });
    } // dropping the table cancels its loops
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 5; }));
    EXPECT_EQ(log.back(), "fourth stopped");
}

// Counts the coroutine frames alive: each loop below holds one while its frame exists.
struct FrameCount {
    int& frames;
    explicit FrameCount(int& count)
        : frames(count)
    {
        ++frames;
    }
    ~FrameCount() { --frames; }
    FrameCount(const FrameCount&) = delete;
    FrameCount& operator=(const FrameCount&) = delete;
};

QCoro::Task<> sleepCounted(LoopClock& clock, std::stop_token stop, int& frames)
{
    const FrameCount alive(frames);
    co_await clock.sleep(kHour, stop);
}

QCoro::Task<> callCounted(LoopWorkers& workers, std::stop_token stop, std::shared_ptr<std::latch> gate, int& frames)
{
    const FrameCount alive(frames);
    auto deafCall = [gate](std::stop_token) { gate->wait(); };
    co_await workers.run(std::move(stop), deafCall);
}

// A loop cancelled in a wait ends, and its frame is freed, before the cancelling call returns:
// no turn of the event loop is needed, so nothing is left behind when none comes (at exit). The
// worker's late answer then finds no loop to resume.
TEST(LoopTaskTest, CancelFreesTheFrameOfALoopInAWaitWithoutATurnOfTheEventLoop)
{
    ManualLoopClock clock;
    LoopWorkers workers;
    auto gate = std::make_shared<std::latch>(1);
    int frames = 0;
    {
        LoopTask sleeping;
        LoopTask calling;
        TaskTable table;
        LoopTask dropped;
        sleeping.start([&](std::stop_token stop) { return sleepCounted(clock, stop, frames); });
        calling.start([&](std::stop_token stop) { return callCounted(workers, stop, gate, frames); });
        table.start("a", [&](std::stop_token stop) { return sleepCounted(clock, stop, frames); });
        dropped.start([&](std::stop_token stop) { return sleepCounted(clock, stop, frames); });
        ASSERT_EQ(frames, 4);
        ASSERT_TRUE(pumpUntil([&] { return workers.active() == 1; }));

        sleeping.cancel();
        EXPECT_EQ(frames, 3);
        calling.cancel();
        EXPECT_EQ(frames, 2);
        EXPECT_EQ(workers.active(), 1); // the call goes on alone
        table.start("a", [&](std::stop_token stop) { return sleepCounted(clock, stop, frames); });
        EXPECT_EQ(frames, 2); // the replaced loop is gone, its successor waits
        table.cancelAll();
        EXPECT_EQ(frames, 1);
    } // dropping the handle cancels too
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(clock.pendingTimers(), 0U);

    gate->count_down();
    ASSERT_TRUE(pumpUntil([&] { return workers.active() == 0; }));
    drainEvents();
    EXPECT_EQ(frames, 0);
}

TEST(GenerationTableTest, MissingCountsAsZeroAndAdvancingMakesTheEntry)
{
    GenerationTable epochs;
    EXPECT_EQ(epochs.current("codex").value, 0U);
    EXPECT_FALSE(epochs.contains("codex"));
    EXPECT_EQ(epochs.claim("codex").value, 0U);
    EXPECT_TRUE(epochs.contains("codex"));
    EXPECT_EQ(epochs.advance("claude").value, 1U);
    EXPECT_EQ(epochs.advance("claude").value, 2U);
    EXPECT_EQ(epochs.claim("claude").value, 2U);
    EXPECT_EQ(epochs.current("codex").value, 0U);
}

} // namespace
