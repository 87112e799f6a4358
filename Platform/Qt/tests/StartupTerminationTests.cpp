#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Qt/StartupTermination.h"
#include "Platform/Qt/TerminationSignals.h"

using namespace tallyvane;

namespace {

// Runs the start-up of a program in a child: signals blocked as main blocks them, the guard,
// optionally its release, then SIGTERM to the whole process. Exit 0 when the signal is left pending
// for the event loop; 2 when it was ignored; killed by SIGTERM when it ended the start.
int childStatus(bool released)
{
    const pid_t child = ::fork();
    if (child == 0) {
        TerminationSignals::block();
        StartupTermination startup;
        if (released)
            startup.release();
        ::kill(::getpid(), SIGTERM);
        sigset_t pending;
        sigpending(&pending);
        if (released)
            ::_exit(sigismember(&pending, SIGTERM) ? 0 : 1);
        // The start "hangs" here; a signal that ends it ends this wait long before.
        std::this_thread::sleep_for(std::chrono::seconds(10));
        ::_exit(2);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

TEST(StartupTermination, SIGTERMDuringStartEndsTheProgramAndAfterReleaseWaitsForTheEventLoop)
{
    const int duringStart = childStatus(false);
    EXPECT_TRUE(WIFSIGNALED(duringStart) && WTERMSIG(duringStart) == SIGTERM) << duringStart;
    const int afterRelease = childStatus(true);
    EXPECT_TRUE(WIFEXITED(afterRelease) && WEXITSTATUS(afterRelease) == 0) << afterRelease;
}

} // namespace
