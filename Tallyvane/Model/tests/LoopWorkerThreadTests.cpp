#include "Tallyvane/Model/LoopWorkerThread.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/TestGate.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"

using namespace tallyvane;

namespace {

// What the calls saw, written on the worker thread.
struct ThreadLog {
    std::mutex mutex;
    std::vector<int> order;
    std::set<pid_t> threads;
    std::set<int> policies;
    int running = 0;
    bool overlapped = false;
};

struct ThreadOutcome {
    std::optional<WorkResult<int>> result;
    bool resumedOnMain = false;
};

// Runs one call that logs itself and returns `value` (throws when it is negative), optionally
// held at a gate first.
QCoro::Task<> callOnThread(LoopWorkerThread& worker, std::stop_token stop, int value, std::shared_ptr<ThreadLog> log,
    std::shared_ptr<TestGate> gate, ThreadOutcome& outcome)
{
    auto call = [value, log, gate](std::stop_token) {
        {
            const std::lock_guard lock(log->mutex);
            log->overlapped = log->overlapped || log->running > 0;
            ++log->running;
            log->threads.insert(::gettid());
            log->policies.insert(::sched_getscheduler(0));
        }
        if (gate)
            gate->pass();
        const std::lock_guard lock(log->mutex);
        --log->running;
        log->order.push_back(value);
        if (value < 0)
            throw MeterError::unavailable("No reading.");
        return value;
    };
    auto result = co_await worker.run(std::move(stop), call);
    outcome.resumedOnMain = MainThread::isCurrent();
    outcome.result.emplace(std::move(result));
}

std::set<pid_t> processThreads()
{
    std::set<pid_t> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
    return threads;
}

// Every call runs on the one thread made with the worker, one after another in the order they
// were started, as an ordinary thread; the loops resume on the main thread with each value or
// exception. Between calls the thread waits as a batch thread, so waking it never takes the main
// thread's core.
TEST(LoopWorkerThreadTest, CallsRunInOrderOnTheThreadMadeWithIt)
{
    const auto before = processThreads();
    LoopWorkerThread worker("tv-test-worker");
    const auto made = processThreads();
    std::vector<pid_t> started;
    std::ranges::set_difference(made, before, std::back_inserter(started));
    ASSERT_EQ(started.size(), 1U) << "the thread starts with the worker";

    auto log = std::make_shared<ThreadLog>();
    std::vector<ThreadOutcome> outcomes(3);
    std::vector<QCoro::Task<>> loops;
    const std::vector<int> values { 1, -2, 3 };
    for (std::size_t i = 0; i < values.size(); ++i)
        loops.push_back(callOnThread(worker, {}, values[i], log, nullptr, outcomes[i]));
    ASSERT_TRUE(pumpUntil([&] { return outcomes[2].result.has_value(); }));

    EXPECT_EQ(log->order, values);
    EXPECT_FALSE(log->overlapped);
    ASSERT_EQ(log->threads.size(), 1U);
    const pid_t thread = *log->threads.begin();
    EXPECT_EQ(thread, started.front()) << "the calls ran on the worker's own thread";
    std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(name, "tv-test-worker") << "the thread carries its owner's name";
    for (const pid_t each : processThreads())
        EXPECT_TRUE(made.contains(each)) << "a call started a thread";
    EXPECT_EQ(log->policies, std::set<int> { SCHED_OTHER });

    for (const auto& outcome : outcomes) {
        EXPECT_TRUE(outcome.resumedOnMain);
        ASSERT_TRUE(outcome.result.has_value());
    }
    EXPECT_EQ(outcomes[0].result->value(), 1);
    EXPECT_THROW(outcomes[1].result->value(), MeterError);
    EXPECT_EQ(outcomes[2].result->value(), 3);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::sched_getscheduler(thread) != SCHED_BATCH && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(::sched_getscheduler(thread), SCHED_BATCH) << "the idle thread waits as a batch thread";
}

// A stop resumes its loop at once while the call goes on; the call queued behind it still runs,
// and the destructor waits for both.
TEST(LoopWorkerThreadTest, AStoppedLoopEndsAtOnceAndTheDestructorRunsWhatIsQueued)
{
    auto log = std::make_shared<ThreadLog>();
    auto gate = std::make_shared<TestGate>();
    gate->close();
    ThreadOutcome held;
    ThreadOutcome queued;
    std::stop_source stop;
    {
        LoopWorkerThread worker("tv-test-worker");
        auto first = callOnThread(worker, stop.get_token(), 1, log, gate, held);
        gate->awaitArrivals(1); // the thread holds the first call: the second waits in the queue
        auto second = callOnThread(worker, {}, 2, log, nullptr, queued);
        EXPECT_EQ(worker.active(), 2);

        stop.request_stop();
        ASSERT_TRUE(held.result.has_value()) << "resumed inside the request";
        EXPECT_TRUE(held.result->isCancelled());
        EXPECT_FALSE(queued.result.has_value());
        EXPECT_EQ(worker.active(), 2) << "the call goes on alone";
        gate->open();
    }
    {
        const std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->order, (std::vector<int> { 1, 2 }));
    }
    ASSERT_TRUE(pumpUntil([&] { return queued.result.has_value(); }));
    EXPECT_EQ(queued.result->value(), 2);
    EXPECT_TRUE(held.result->isCancelled());
}

} // namespace
