/*
 * Runs real /bin/sh scripts through AsyncChild and checks its input, its output, the order of its
 * callbacks and how it ends. The handlers run on a reader thread, so the tests collect what
 * arrives in a Received object under a mutex and wait on its condition variable instead of
 * sleeping. Many scripts echo a word such as "ready" once they are set up, and the test waits for
 * that word before it acts. The Received object is declared before the child, so it outlives the
 * handlers that point to it.
 */
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <signal.h>

#include <gtest/gtest.h>

#include "MeterCore/AsyncChild.h"
#include "MeterCore/MeterError.h"

using namespace tallyvane;
using namespace std::chrono_literals;

namespace {

// What the reader thread handed over, with a way to wait for it.
class Received {
public:
    // The lambdas capture this, so the object must stay in place and alive for as long as a child
    // may still call them.
    AsyncChild::Handlers handlers()
    {
        return {
            [this](std::string_view chunk) { add(m_output, chunk); },
            [this](std::string_view chunk) { add(m_errors, chunk); },
            [this](int code) {
                std::lock_guard lock(m_mutex);
                m_exit = code;
                m_changed.notify_all();
            },
        };
    }
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_mutex);
        // Searches everything collected so far, because a chunk may end anywhere and the text may
        // be split over two of them.
        return m_changed.wait_for(lock, timeout, [&] { return m_output.find(text) != std::string::npos; });
    }
    // Gives nullopt when the time runs out first. With a timeout of zero it only reports whether
    // an exit has already arrived.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_exit.has_value(); });
        return m_exit;
    }
    std::string errors()
    {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }

private:
    void add(std::string& to, std::string_view chunk)
    {
        std::lock_guard lock(m_mutex);
        to.append(chunk);
        m_changed.notify_all();
    }
    // Guards the three results below, which the reader thread writes and the test thread reads.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_output;
    std::string m_errors;
    std::optional<int> m_exit;
};

// The last "sh" becomes $0 of the script and is not an argument to it.
std::vector<std::string> script(const std::string& text)
{
    return { "-c", text, "sh" };
}

} // namespace

TEST(AsyncChild, TalksOverStandardInputAndOutputUntilInputCloses)
{
    Received received;
    AsyncChild child("/bin/sh", script("while read line; do echo \"got $line\"; echo err >&2; done; exit 3"),
        std::map<std::string, std::string> {}, std::nullopt, received.handlers());
    EXPECT_TRUE(child.running());
    child.write("one\n");
    ASSERT_TRUE(received.waitForOutput("got one\n"));
    child.write("two\n");
    ASSERT_TRUE(received.waitForOutput("got two\n"));
    // End of input makes "read" fail, so the loop ends and the script reaches "exit 3".
    child.closeInput();
    EXPECT_EQ(received.waitForExit(), 3);
    EXPECT_FALSE(child.running());
    // Checked only after the exit, since nothing orders the error stream against the output lines
    // awaited above.
    EXPECT_EQ(received.errors(), "err\nerr\n");
    EXPECT_THROW(child.write("late\n"), std::system_error);
}

TEST(AsyncChild, OutputWrittenJustBeforeTheEndArrivesBeforeTheExit)
{
    Received received;
    std::string output;
    AsyncChild::Handlers handlers = received.handlers();
    auto exited = handlers.exited;
    std::mutex mutex;
    handlers.output = [&](std::string_view chunk) {
        std::lock_guard lock(mutex);
        output.append(chunk);
    };
    // Checks the size before passing the exit on, so waitForExit cannot return until the check has
    // been made. All 200,000 bytes must have been delivered by then.
    handlers.exited = [&](int code) {
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(output.size(), 200'000u);
        }
        exited(code);
    };
    AsyncChild child("/bin/sh", script("head -c 200000 /dev/zero"), std::nullopt, std::nullopt, handlers);
    EXPECT_EQ(received.waitForExit(), 0);
}

TEST(AsyncChild, WritingToAToolThatClosedItsInputFailsWithoutSigpipe)
{
    Received received;
    // The shell closes its own input before it echoes, so "closed" proves that no reader is left.
    // The sleep keeps the process alive, so the write fails because of the closed pipe and not
    // because the tool has ended.
    AsyncChild child(
        "/bin/sh", script("exec 0<&-; echo closed; sleep 5"), std::nullopt, std::nullopt, received.handlers());
    ASSERT_TRUE(received.waitForOutput("closed"));
    // Enough bytes that no pipe buffer can take them all while nobody reads.
    EXPECT_THROW(child.write(std::string(1 << 20, 'x')), std::system_error);
}

TEST(AsyncChild, TerminateEndsTheWholeGroupAndKillsWhatIgnoresIt)
{
    Received received;
    const auto started = std::chrono::steady_clock::now();
    {
        // An ignored signal stays ignored in child processes, so the background sleep survives
        // SIGTERM as well, and only SIGKILL can end the group before its 30 s are over.
        AsyncChild child("/bin/sh", script("trap '' TERM; sleep 30 & echo ready; wait"), std::nullopt, std::nullopt,
            received.handlers());
        ASSERT_TRUE(received.waitForOutput("ready"));
        child.terminate();
        EXPECT_EQ(received.waitForExit(4s), SIGKILL);
    }
    const auto took = std::chrono::steady_clock::now() - started;
    // The kill follows the SIGTERM after about 2 s. The lower bound leaves 100 ms for timer
    // differences and shows that the tool was given its grace period.
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 5s);
}

// Destroying a tool that ignores SIGTERM returns at once; the tool is killed 2 s after the
// SIGTERM, in the background, and no handler hears of it.
TEST(AsyncChild, DestroyingAToolReturnsAtOnceAndTheToolEndsLater)
{
    Received received;
    // An optional lets the test choose the moment of destruction and time it.
    std::optional<AsyncChild> child;
    child.emplace("/bin/sh", script("trap '' TERM; echo ready; while :; do sleep 0.05; done"), std::nullopt,
        std::nullopt, received.handlers());
    const pid_t pid = child->pid();
    ASSERT_TRUE(received.waitForOutput("ready"));
    const auto started = std::chrono::steady_clock::now();
    child.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still exists,
    // so the later check also proves that the tool was reaped.
    EXPECT_EQ(::kill(pid, 0), 0) << "killed before its 2 s were up";
    const auto until = std::chrono::steady_clock::now() + 2500ms;
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_NE(::kill(pid, 0), 0) << "still there (or unreaped) 2.5 s after the destruction";
    EXPECT_FALSE(received.waitForExit(0ms));
}

// A handler may end its own tool (its owner stopping from a callback): the reader cannot join
// itself, so the destruction must not wait for it.
TEST(AsyncChild, AHandlerMayDestroyItsOwnTool)
{
    for (const bool fromExit : { false, true }) {
        std::mutex mutex;
        std::condition_variable destroyed;
        std::unique_ptr<AsyncChild> child;
        bool done = false;
        const auto destroy = [&] {
            std::unique_ptr<AsyncChild> ending;
            {
                std::lock_guard lock(mutex);
                // Takes the child out under the lock but destroys it after the lock is released,
                // so the destructor never runs with the mutex held.
                ending = std::move(child);
            }
            ending.reset();
            std::lock_guard lock(mutex);
            done = true;
            destroyed.notify_all();
        };
        AsyncChild::Handlers handlers;
        if (fromExit)
            handlers.exited = [&](int) { destroy(); };
        else
            handlers.output = [&](std::string_view) { destroy(); };
        {
            // Held during construction: a handler that fires at once waits here until child has
            // been assigned, and would otherwise find a null pointer to move.
            std::lock_guard lock(mutex);
            child = std::make_unique<AsyncChild>(
                "/bin/sh", script(fromExit ? "exit 0" : "echo hello; sleep 30"), std::nullopt, std::nullopt, handlers);
        }
        // Waiting for done also keeps the locals of this round alive while the handler still uses
        // them.
        std::unique_lock lock(mutex);
        EXPECT_TRUE(destroyed.wait_for(lock, 5s, [&] { return done; })) << "from exit: " << fromExit;
    }
}

TEST(AsyncChild, AToolThatCannotStartFailsWithTheLaunchSentence)
{
    Received received;
    for (const char* path : { "relative/tool", "/nonexistent/tool" }) {
        try {
            // The failure comes from the constructor itself, as a MeterError, so there is no
            // object to clean up and no exit to wait for.
            AsyncChild child(path, {}, std::nullopt, std::nullopt, received.handlers());
            ADD_FAILURE() << path << " started";
        } catch (const MeterError& error) {
            EXPECT_EQ(error.sentence(), "Could not start the bundled component.") << path;
        }
    }
}
