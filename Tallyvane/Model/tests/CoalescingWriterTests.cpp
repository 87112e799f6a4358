#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
        CoalescingWriter writer;
        writer.submit("gate", [gate, note] { gate.wait(); });
        writer.submit("a", note("a1"));
        writer.submit("b", [] { throw std::runtime_error("disk full"); });
        writer.submit("c", note("c"));
        writer.submit("a", note("a2"));
        release.set_value();
        writer.flush();
        EXPECT_EQ(written, (std::vector<std::string> { "a2", "c" }));

        // What is still waiting when the writer goes is written first.
        writer.submit("d", note("d"));
    }
    EXPECT_EQ(written.back(), "d");
}

} // namespace
