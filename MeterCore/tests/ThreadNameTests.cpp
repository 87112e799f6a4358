/*
 * Names short-lived threads and compares what the kernel reports with the first 15 bytes of the
 * given name, the most Linux keeps besides the closing zero.
 */
#include <algorithm>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "MeterCore/ThreadName.h"
#include "MeterCore/tests/support/ThreadNames.h"

using namespace tallyvane;

TEST(ThreadName, TheKernelShowsTheNameCutToWhatItKeeps)
{
    struct Case {
        std::string given;
        std::string shown;
    };
    const Case cases[] = {
        { "tv-writer", "tv-writer" },
        { "tv-fifteen-byte", "tv-fifteen-byte" },
        { "tv-sixteen-bytes", "tv-sixteen-byte" },
        { "tv-a-much-longer-name-than-that", "tv-a-much-longe" },
    };
    for (const auto& [given, shown] : cases) {
        std::string named;
        std::vector<std::string> listed;
        // A thread of its own leaves the test runner's name alone. The list must be taken inside
        // it, since an ended thread is no longer listed, and join comes before the results are
        // read.
        std::thread([&, name = given] {
            ThreadName::nameThisThread(name);
            named = ThreadName::ofThisThread();
            listed = threadNamesOfThisProcess();
        }).join();
        EXPECT_EQ(named, shown) << given;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), shown), 1) << given;
    }
}
