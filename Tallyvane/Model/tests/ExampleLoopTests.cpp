// The pattern every meter loop follows, on a fake service: a blocking read on a worker with
// progress reports, a sleep with a random spread, and the checks after each wait.

#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>

#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"

using namespace tallyvane;

namespace {

// Each read reports "started", then blocks until the test hands it an answer or its stop fires.
class FakeService {
public:
    using Progress = std::function<void(const std::string&)>;

    int read(std::stop_token stop, const Progress& progress)
    {
        std::string note = "started";
        progress(note);
        note = "changed after the report"; // the owner must have been given a copy
        std::unique_lock lock(m_mutex);
        ++m_calls;
        m_changed.notify_all();
        if (!m_changed.wait(lock, stop, [&] { return !m_answers.empty(); }))
            throw Cancelled();
        const int answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        if (answer < 0)
            throw MeterError::unavailable("The service failed.");
        return answer;
    }
    // A negative answer fails the read.
    void answer(int value)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(value);
        m_changed.notify_all();
    }
    // Blocks the test until `count` reads have begun (without running the event loop, so queued
    // progress stays queued).
    void awaitCalls(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_calls >= count; });
    }
    int calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<int> m_answers;
    int m_calls = 0;
};

// What the owner applied; outlives the owner so a test can look after it is gone.
struct Applied {
    int passes = 0;
    std::vector<int> readings;
    std::vector<std::string> messages;
    std::vector<std::string> progress;
};

class FakeOwner : public QObject {
public:
    FakeOwner(LoopClock& loopClock, LoopWorkers& pool, std::shared_ptr<FakeService> fake)
        : clock(loopClock)
        , workers(pool)
        , service(std::move(fake))
    {
    }
    LoopClock& clock;
    LoopWorkers& workers;
    std::shared_ptr<FakeService> service;
    std::shared_ptr<Applied> applied = std::make_shared<Applied>();
    Generation epoch;
};

std::string sentence(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    }
}

// Reads, applies, sleeps a minute (two after a failure) plus up to 15 s, and again.
QCoro::Task<> runExampleLoop(LoopGuard<FakeOwner> guard)
{
    for (;;) {
        FakeOwner* owner = guard.live();
        if (!owner)
            co_return;
        ++owner->applied->passes;
        auto progress = guard.relay<std::string>(
            [](FakeOwner& live, std::string note) { live.applied->progress.push_back(std::move(note)); });
        auto read
            = [service = owner->service, progress](std::stop_token stop) { return service->read(stop, progress); };
        auto result = co_await owner->workers.run(guard.stop(), read);

        owner = guard.live();
        if (!owner)
            co_return;
        Seconds wait(60);
        if (result.ok()) {
            owner->applied->readings.push_back(result.value());
        } else {
            owner->applied->messages.push_back(sentence(result.error()));
            wait = Seconds(120);
        }
        co_await owner->clock.sleep(wait + Seconds(owner->clock.spread(0, 15)), guard.stop());
    }
}

class ExampleLoopTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Let blocked reads end and every queued resume run, so no loop outlives the test.
        for (int i = 0; i < 4; ++i)
            m_service->answer(0);
        m_task.cancel();
        EXPECT_TRUE(pumpUntil([&] { return m_workers.active() == 0; }));
        drainEvents();
    }
    static LoopGuard<FakeOwner> guard(std::stop_token stop, FakeOwner& owner)
    {
        return LoopGuard<FakeOwner>(
            std::move(stop), &owner, owner.epoch, [](const FakeOwner& live) { return live.epoch; });
    }
    void start(FakeOwner& owner)
    {
        m_task.start([&](std::stop_token stop) { return runExampleLoop(guard(std::move(stop), owner)); });
    }

    ManualLoopClock m_clock;
    LoopWorkers m_workers;
    std::shared_ptr<FakeService> m_service = std::make_shared<FakeService>();
    LoopTask m_task;
};

TEST_F(ExampleLoopTest, ReadsAppliesAndSleepsBetweenPasses)
{
    FakeOwner owner(m_clock, m_workers, m_service);
    m_clock.setSpread(5);
    start(owner);
    m_service->answer(7);
    ASSERT_TRUE(pumpUntil([&] { return owner.applied->readings.size() == 1; }));
    EXPECT_EQ(owner.applied->readings, std::vector<int> { 7 });
    // The report is the worker's text as it was when reported, delivered on the main thread.
    EXPECT_EQ(owner.applied->progress, std::vector<std::string> { "started" });
    EXPECT_EQ(m_clock.pendingTimers(), 1U);

    m_clock.advance(Seconds(64));
    EXPECT_EQ(owner.applied->passes, 1);
    m_service->answer(-1);
    m_clock.advance(Seconds(1)); // 60 s plus the spread of 5
    EXPECT_EQ(owner.applied->passes, 2);
    ASSERT_TRUE(pumpUntil([&] { return owner.applied->messages.size() == 1; }));
    EXPECT_EQ(owner.applied->messages, std::vector<std::string> { "The service failed." });

    m_clock.advance(Seconds(124)); // a failure waits 120 s plus the spread
    EXPECT_EQ(owner.applied->passes, 2);
    m_clock.advance(Seconds(1));
    EXPECT_EQ(owner.applied->passes, 3);
    EXPECT_TRUE(m_task.running());
}

// Cancelled at each of its waits, the loop ends at once and applies nothing more: no reading, no message (a cancelled
// read is no failure), no progress, no pass.
TEST_F(ExampleLoopTest, CancellationAtEveryWaitAppliesNothing)
{
    enum class Wait { read, sleep };
    for (const Wait wait : { Wait::read, Wait::sleep }) {
        SCOPED_TRACE(wait == Wait::read ? "read" : "sleep");
        auto service = std::make_shared<FakeService>();
        FakeOwner owner(m_clock, m_workers, service);
        std::stop_source stop;
        auto loop = runExampleLoop(guard(stop.get_token(), owner));
        if (wait == Wait::sleep) {
            service->answer(1);
            ASSERT_TRUE(pumpUntil([&] { return owner.applied->readings.size() == 1; }));
            ASSERT_EQ(m_clock.pendingTimers(), 1U);
        } else {
            service->awaitCalls(1); // its progress report is queued and not yet delivered
        }
        const Applied before = *owner.applied;

        stop.request_stop();
        ASSERT_TRUE(loop.isReady());
        m_clock.advance(Seconds(3600));
        ASSERT_TRUE(pumpUntil([&] { return m_workers.active() == 0; }));
        drainEvents();

        EXPECT_EQ(owner.applied->passes, before.passes);
        EXPECT_EQ(owner.applied->readings, before.readings);
        EXPECT_TRUE(owner.applied->messages.empty());
        EXPECT_EQ(owner.applied->progress, before.progress);
        EXPECT_EQ(m_clock.pendingTimers(), 0U);
        EXPECT_EQ(service->calls(), 1);
    }
}

// The loop does not wait for a call that ignores its stop: it ends while the call still runs.
TEST_F(ExampleLoopTest, CancelledLoopEndsWithoutWaitingForItsCall)
{
    FakeOwner owner(m_clock, m_workers, m_service);
    auto gate = std::make_shared<std::latch>(1);
    std::stop_source stop;
    bool ended = false;
    auto loop = [](LoopGuard<FakeOwner> guard, std::shared_ptr<std::latch> deafCall, bool& done) -> QCoro::Task<> {
        auto call = [deafCall](std::stop_token) { deafCall->wait(); };
        co_await guard.live()->workers.run(guard.stop(), call);
        done = true;
    };
    auto task = loop(LoopGuard<FakeOwner>(stop.get_token(), &owner), gate, ended);
    stop.request_stop();
    ASSERT_TRUE(ended);
    EXPECT_EQ(m_workers.active(), 1);
    gate->count_down();
    ASSERT_TRUE(pumpUntil([&] { return m_workers.active() == 0; }));
}

TEST_F(ExampleLoopTest, GenerationChangedDuringTheCallDropsTheResult)
{
    FakeOwner owner(m_clock, m_workers, m_service);
    start(owner);
    m_service->awaitCalls(1);
    owner.epoch.advance(); // superseded, but not cancelled
    m_service->answer(5);
    ASSERT_TRUE(pumpUntil([&] { return !m_task.running(); }));
    EXPECT_TRUE(owner.applied->readings.empty());
    EXPECT_TRUE(owner.applied->messages.empty());
    EXPECT_TRUE(owner.applied->progress.empty());
    EXPECT_EQ(m_clock.pendingTimers(), 0U);
}

TEST_F(ExampleLoopTest, OwnerDestroyedDuringTheCallEndsTheLoop)
{
    auto owner = std::make_unique<FakeOwner>(m_clock, m_workers, m_service);
    const auto applied = owner->applied;
    start(*owner);
    m_service->awaitCalls(1);
    owner.reset(); // the loop's handle is not the owner's, so nothing cancels it
    m_service->answer(5);
    ASSERT_TRUE(pumpUntil([&] { return !m_task.running(); }));
    EXPECT_EQ(applied->passes, 1);
    EXPECT_TRUE(applied->readings.empty());
    EXPECT_TRUE(applied->messages.empty());
    EXPECT_TRUE(applied->progress.empty());
}

} // namespace
