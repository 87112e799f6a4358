/*
 * Exercises the writer through keyed jobs. Each test first submits a job that blocks on a gate, so
 * the worker is held and later submissions have to queue, where a second job under a waiting key
 * replaces the first. Opening the gate and flushing then lets the test look at what ran and on
 * which thread.
 */
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/ThreadName.h"
#include "Tallyvane/Model/CoalescingWriter.h"

using namespace tallyvane;

namespace {

TEST(CoalescingWriter, WritesInOrderAndAWaitingWriteIsReplacedInItsPlace)
{
    std::mutex mutex;
    std::vector<std::string> written;
    auto note = [&](std::string what) {
        return [&, what] {
            std::lock_guard lock(mutex);
            written.push_back(what);
        };
    };
    std::promise<void> release;
    auto gate = release.get_future().share();
    {
        CoalescingWriter writer("tv-test-save");
        std::string threadName;
        // Until the gate opens nothing behind this job can run; otherwise "a1" might be written
        // before "a2" arrives to replace it.
        writer.submit("gate", [gate, &threadName] {
            threadName = ThreadName::ofThisThread();
            gate.wait();
        });
        writer.submit("a", note("a1"));
        // A throwing job must not stop the queue: "c" behind it is still expected.
        writer.submit("b", [] { throw std::runtime_error("disk full"); });
        writer.submit("c", note("c"));
        writer.submit("a", note("a2"));
        release.set_value();
        writer.flush();
        // "a2" comes before "c" although submitted after it, because it took the place of "a1".
        EXPECT_EQ(written, (std::vector<std::string> { "a2", "c" }));
        EXPECT_EQ(threadName, "tv-test-save") << "the writes run on a thread named as its owner asked";

        // What is still waiting when the writer goes is written first.
        writer.submit("d", note("d"));
    }
    EXPECT_EQ(written.back(), "d");
}

// The copy a replaced job holds is freed on the writer's thread, not on the thread that saves.
TEST(CoalescingWriter, AReplacedJobIsFreedOnTheWorker)
{
    struct FreedOn {
        std::promise<std::thread::id>* freed = nullptr;
        ~FreedOn()
        {
            if (freed)
                freed->set_value(std::this_thread::get_id());
        }
    };
    std::promise<std::thread::id> freed;
    auto freedOn = freed.get_future();
    std::promise<void> release;
    auto gate = release.get_future().share();
    CoalescingWriter writer("tv-test-save");
    writer.submit("gate", [gate] { gate.wait(); });
    auto copy = std::make_shared<FreedOn>();
    copy->freed = &freed;
    writer.submit("forecast", [copy] {});
    // Leaves the queued job as the sole holder, so replacing that job is what frees the object.
    copy.reset();
    writer.submit("forecast", [] {});
    release.set_value();
    writer.flush();
    ASSERT_EQ(freedOn.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(freedOn.get(), std::this_thread::get_id());
}

} // namespace
