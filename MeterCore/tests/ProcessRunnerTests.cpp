#include <atomic>
#include <charconv>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/ChildReaper.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/ProcessRunner.h"
#include "MeterCore/tests/support/TemporaryHome.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

const std::string launchSentence = "Could not start the bundled component.";

struct Launch {
    Launch(fs::path tool, std::vector<std::string> toolArguments = {})
        : executable(std::move(tool))
        , arguments(std::move(toolArguments))
    {
    }
    fs::path executable;
    std::vector<std::string> arguments;
    std::optional<std::map<std::string, std::string>> environment;
    std::optional<fs::path> cwd;
    double timeout = 10;
    std::size_t limit = 1 << 20;
};

// A /bin/sh script; `parameters` become $1, $2, ...
Launch shell(const std::string& script, std::vector<std::string> parameters = {})
{
    std::vector<std::string> arguments { "-c", script, "sh" };
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    return { "/bin/sh", arguments };
}

struct Outcome {
    std::string output;
    std::optional<MeterError> error;
    double seconds = 0;

    // The error's sentence, or a note that the run succeeded.
    std::string sentence() const
    {
        return error ? error->sentence() : "(succeeded with " + std::to_string(output.size()) + " bytes)";
    }
};

Outcome attempt(const Launch& launch, std::stop_token stop = {})
{
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        outcome.output = ProcessRunner::run(
            launch.executable, launch.arguments, launch.environment, launch.cwd, launch.timeout, launch.limit, stop);
    } catch (const MeterError& error) {
        outcome.error = error;
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

pid_t readPid(const fs::path& file)
{
    const auto text = AppFiles::readBytes(file, 64).value_or("");
    pid_t pid = 0;
    std::from_chars(text.data(), text.data() + text.size(), pid);
    return pid;
}

// A run whose script writes its pid into `pidFile` first. On a loaded machine the shell may not get
// that far before a short time-out ends it, and then there is no process to check: run it again.
Outcome attemptStarted(const Launch& launch, const fs::path& pidFile)
{
    Outcome outcome;
    for (int round = 0; round < 5; ++round) {
        fs::remove(pidFile);
        outcome = attempt(launch);
        if (readPid(pidFile) > 0)
            break;
    }
    return outcome;
}

// Gone, or a zombie waiting for its reaper, counts as dead.
bool running(pid_t pid)
{
    const auto stat = AppFiles::readBytes(fmt::format("/proc/{}/stat", pid), 4096);
    const auto close = stat ? stat->rfind(')') : std::string::npos;
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] != 'Z';
}

// Whether the process ends within `limit`: at once for one that honours SIGTERM, 2 s after it for
// one that does not (a killed process also lets go of its pipes a moment before it is done dying).
bool endsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    for (const auto until = std::chrono::steady_clock::now() + limit;
         running(pid) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !running(pid);
}

// Every child a run left to the background reaper has been reaped.
bool reaperFinishes()
{
    for (int check = 0; check < 400 && !ChildReaper::idle(); ++check)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ChildReaper::idle();
}

// The signal set of one "Sig...:\t<hex>" line of /proc/<pid>/status in `status`.
std::uint64_t signalSet(const std::string& status, const std::string& name)
{
    const auto line = status.find(name + ":\t");
    std::uint64_t set = ~std::uint64_t(0);
    if (line != std::string::npos) {
        const char* digits = status.data() + line + name.size() + 2;
        std::from_chars(digits, status.data() + status.size(), set, 16);
    }
    return set;
}

std::size_t openDescriptorCount()
{
    return std::size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

} // namespace

class ProcessRunnerTest : public TemporaryHome { };

TEST(ProcessRunner, AcceptsExactlyLimitBytesOfOutput)
{
    struct Case {
        std::size_t written;
        std::size_t limit;
        bool accepted;
    };
    // 200,000 bytes span several pipe-fulls and reads.
    for (const Case& c : { Case { 0, 0, true }, Case { 1, 0, false }, Case { 199'999, 200'000, true },
             Case { 200'000, 200'000, true }, Case { 200'001, 200'000, false } }) {
        SCOPED_TRACE(fmt::format("{} bytes, limit {}", c.written, c.limit));
        Launch launch { "/usr/bin/head", { "-c", std::to_string(c.written), "/dev/zero" } };
        launch.limit = c.limit;
        const Outcome outcome = attempt(launch);
        if (c.accepted) {
            EXPECT_FALSE(outcome.error) << outcome.sentence();
            EXPECT_EQ(outcome.output, std::string(c.written, '\0'));
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind(), MeterError::Kind::invalid);
            EXPECT_EQ(outcome.sentence(), "Response changed or could not be read (component output size).");
        }
    }
}

TEST(ProcessRunner, EndlessOutputEndsPromptlyAtTheLimit)
{
    Launch launch { "/usr/bin/yes", {} };
    launch.limit = 100'000;
    const Outcome outcome = attempt(launch);
    EXPECT_EQ(outcome.sentence(), "Response changed or could not be read (component output size).");
    EXPECT_LT(outcome.seconds, 1.5);
}

TEST(ProcessRunner, StandardErrorIsDrainedAndDiscarded)
{
    struct Case {
        std::string script;
        std::string output;
    };
    for (const Case& c : {
             Case { "head -c 8000000 /dev/zero >&2", "" },
             Case { "head -c 8000000 /dev/zero >&2; printf done", "done" },
             // Both streams far beyond a pipe's capacity at the same time.
             Case { "head -c 3000000 /dev/zero >&2 & head -c 3000000 /dev/zero | tr '\\0' x; wait",
                 std::string(3'000'000, 'x') },
         }) {
        SCOPED_TRACE(c.script);
        Launch launch = shell(c.script);
        launch.limit = 4'000'000;
        const Outcome outcome = attempt(launch);
        EXPECT_FALSE(outcome.error) << outcome.sentence();
        EXPECT_EQ(outcome.output, c.output);
    }
}

TEST(ProcessRunner, ArgumentsReachTheToolUnchanged)
{
    const Outcome outcome = attempt(shell(R"(printf '%s|' "$@")", { "a b", "", "*", "$HOME", "'" }));
    EXPECT_FALSE(outcome.error) << outcome.sentence();
    EXPECT_EQ(outcome.output, "a b||*|$HOME|'|");
}

TEST(ProcessRunner, FailedToolsReportHowTheyEnded)
{
    struct Case {
        std::string script;
        std::string sentence;
    };
    for (const Case& c : {
             Case { "exit 3", "Component exited with code 3." },
             Case { "printf partial; exit 255", "Component exited with code 255." },
             Case { "kill -KILL $$", "Component exited with code 9." },
             // The tool's own end, not a time-out of the run.
             Case { "kill -TERM $$", "Component exited with code 15." },
         }) {
        SCOPED_TRACE(c.script);
        const Outcome outcome = attempt(shell(c.script));
        ASSERT_TRUE(outcome.error) << outcome.output;
        EXPECT_EQ(outcome.error->kind(), MeterError::Kind::unavailable);
        EXPECT_EQ(outcome.sentence(), c.sentence);
    }
}

TEST_F(ProcessRunnerTest, ToolsThatCannotStartFailWithTheLaunchSentence)
{
    const fs::path notExecutable = root() / "script.sh";
    AppFiles::writeBytes("#!/bin/sh\nexit 0\n", notExecutable);
    ::chmod(notExecutable.c_str(), 0644);

    struct Case {
        std::string name;
        Launch launch;
    };
    Launch missingFolder { "/usr/bin/true", {} };
    missingFolder.cwd = root() / "nowhere";
    Launch nameWithEquals { "/usr/bin/true", {} };
    nameWithEquals.environment = std::map<std::string, std::string> { { "PATH=/tmp:", "x" } };
    Launch emptyName { "/usr/bin/true", {} };
    emptyName.environment = std::map<std::string, std::string> { { "", "x" } };
    for (const Case& c : {
             Case { "missing file", { root() / "missing", {} } },
             Case { "not executable", { notExecutable, {} } },
             Case { "a folder", { root(), {} } },
             Case { "relative path", { "usr/bin/true", {} } },
             Case { "missing working folder", missingFolder },
             Case { "environment name with =", nameWithEquals },
             Case { "empty environment name", emptyName },
             Case { "argument with a NUL byte", { "/usr/bin/true", { std::string("a\0b", 3) } } },
         }) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = attempt(c.launch);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), MeterError::Kind::unavailable);
        EXPECT_EQ(outcome.sentence(), launchSentence);
    }
}

TEST_F(ProcessRunnerTest, StopBeforeLaunchStartsNothing)
{
    const fs::path marker = root() / "started";
    std::stop_source source;
    source.request_stop();
    const Launch launch = shell(R"(touch "$1")", { marker.string() });
    EXPECT_THROW(
        ProcessRunner::run(launch.executable, launch.arguments, {}, {}, 10, 1024, source.get_token()), Cancelled);
    // The same run without the stop request does create the marker.
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(attempt(launch).error);
    EXPECT_TRUE(fs::exists(marker));
}

// Stopped 0.2 s after the tool started, the run returns at once, also when the tool ignores
// SIGTERM: that one is still alive then and killed 2 s after the SIGTERM, in the background.
TEST_F(ProcessRunnerTest, StopWhileRunningReturnsAtOnceAsATimeout)
{
    for (const bool ignoresTerm : { false, true }) {
        const fs::path pidFile = root() / "pid";
        fs::remove(pidFile);
        std::stop_source source;
        std::atomic<std::chrono::steady_clock::time_point> stopped {};
        std::jthread stopper([&] {
            for (int wait = 0; wait < 2'000 && readPid(pidFile) <= 0; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stopped = std::chrono::steady_clock::now();
            source.request_stop();
        });
        Launch launch = shell(std::string(ignoresTerm ? "trap '' TERM; " : "") + R"(echo $$ > "$1"; exec sleep 30)",
            { pidFile.string() });
        launch.timeout = 30;
        const Outcome outcome = attempt(launch, source.get_token());
        const double afterStop
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped.load()).count();
        ASSERT_TRUE(outcome.error) << outcome.output;
        EXPECT_EQ(outcome.error->kind(), MeterError::Kind::timeout);
        EXPECT_EQ(outcome.sentence(), "The request timed out.");
        EXPECT_GE(outcome.seconds, 0.2);
        EXPECT_LT(afterStop, 0.8) << "ignores SIGTERM: " << ignoresTerm;
        const pid_t tool = readPid(pidFile);
        ASSERT_GT(tool, 0);
        if (ignoresTerm) {
            EXPECT_TRUE(running(tool)) << "killed before its 2 s were up";
        }
        EXPECT_TRUE(endsWithin(tool, std::chrono::milliseconds(2'500))) << "ignores SIGTERM: " << ignoresTerm;
    }
    EXPECT_TRUE(reaperFinishes());
}

struct TermCase {
    std::string name;
    // Writes the pid of the process that must be dead afterwards into "$1".
    std::string script;
};

void PrintTo(const TermCase& row, std::ostream* out)
{
    *out << row.name;
}

class TimeOut : public TemporaryHome, public ::testing::WithParamInterface<TermCase> { };

// Every row times out after 0.3 s and returns then; the group is signalled and killed 2 s later
// when something in it ignores SIGTERM, and nothing of it outlives that.
TEST_P(TimeOut, TerminatesTheWholeGroup)
{
    const fs::path pidFile = root() / "pid";
    Launch launch = shell(GetParam().script, { pidFile.string() });
    launch.timeout = 0.3;
    const Outcome outcome = attemptStarted(launch, pidFile);
    ASSERT_TRUE(outcome.error) << outcome.output;
    EXPECT_EQ(outcome.error->kind(), MeterError::Kind::timeout);
    EXPECT_GE(outcome.seconds, 0.3);
    EXPECT_LT(outcome.seconds, 1.0);
    const pid_t survivor = readPid(pidFile);
    ASSERT_GT(survivor, 0);
    EXPECT_TRUE(endsWithin(survivor, std::chrono::milliseconds(2'500)));
}

INSTANTIATE_TEST_SUITE_P(ProcessRunner, TimeOut,
    ::testing::Values(TermCase { "ToolEndsOnTerm", R"(echo $$ > "$1"; exec sleep 30)" },
        TermCase { "ToolIgnoresTerm", R"(trap '' TERM; echo $$ > "$1"; exec sleep 30)" },
        TermCase { "GrandchildHoldsThePipes", R"(sleep 30 & echo $! > "$1")" },
        TermCase { "GrandchildIgnoringTermHoldsThePipes", R"((trap '' TERM; exec sleep 30) & echo $! > "$1")" },
        TermCase { "GrandchildIgnoringTermOutlivesTheTool",
            R"((trap '' TERM; exec sleep 30) >/dev/null 2>&1 & echo $! > "$1"; exec sleep 30)" }),
    [](const auto& row) { return row.param.name; });

// A process that left the group cannot be signalled; holding the pipes it must not keep the run
// alive past its time-out.
TEST_F(ProcessRunnerTest, PipesHeldOutsideTheGroupDoNotHoldUpTheRun)
{
    const fs::path pidFile = root() / "pid";
    Launch launch = shell(R"(setsid sleep 30 & echo $! > "$1")", { pidFile.string() });
    launch.timeout = 0.3;
    const Outcome outcome = attemptStarted(launch, pidFile);
    const pid_t escaped = readPid(pidFile);
    ASSERT_GT(escaped, 0);
    EXPECT_TRUE(running(escaped));
    ::kill(escaped, SIGKILL);
    ASSERT_TRUE(outcome.error) << outcome.output;
    EXPECT_EQ(outcome.error->kind(), MeterError::Kind::timeout);
    EXPECT_LT(outcome.seconds, 1.0);
}

TEST(ProcessRunner, EnvironmentIsInheritedOrExactlyTheGivenMap)
{
    ::setenv("TALLYVANE_RUNNER_PROBE", "inherited value", 1);
    Launch inherit { "/usr/bin/env", {} };
    const Outcome inherited = attempt(inherit);
    ::unsetenv("TALLYVANE_RUNNER_PROBE");
    EXPECT_NE(inherited.output.find("\nTALLYVANE_RUNNER_PROBE=inherited value\n"), std::string::npos)
        << inherited.sentence();

    struct Case {
        std::map<std::string, std::string> environment;
        std::string output;
    };
    for (const Case& c : { Case { {}, "" }, Case { { { "B", "two words" }, { "A", "1" } }, "A=1\nB=two words\n" } }) {
        Launch launch { "/usr/bin/env", {} };
        launch.environment = c.environment;
        const Outcome outcome = attempt(launch);
        EXPECT_FALSE(outcome.error) << outcome.sentence();
        EXPECT_EQ(outcome.output, c.output);
    }
}

TEST_F(ProcessRunnerTest, WorkingFolderIsTheGivenOneOrOurs)
{
    Launch launch { "/usr/bin/pwd", { "-P" } };
    EXPECT_EQ(attempt(launch).output, fs::current_path().string() + "\n");
    launch.cwd = root();
    EXPECT_EQ(attempt(launch).output, fs::canonical(root()).string() + "\n");
}

TEST(ProcessRunner, StandardInputIsEmptyAtOnce)
{
    const Outcome outcome = attempt({ "/usr/bin/cat", {} });
    EXPECT_FALSE(outcome.error) << outcome.sentence();
    EXPECT_EQ(outcome.output, "");
    EXPECT_LT(outcome.seconds, 1.0);
}

// The tool gets only its three standard streams, default signal handling and no blocked signals,
// whatever this process has open, ignores or blocks.
TEST(ProcessRunner, ToolStartsClean)
{
    const FileDescriptor inheritable(::open("/dev/null", O_RDONLY));
    ASSERT_GE(inheritable.get(), 0);
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous { };
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, nullptr), 0);

    const Outcome signals = attempt({ "/usr/bin/grep", { "-E", "^Sig(Blk|Ign)", "/proc/self/status" } });
    const Outcome descriptors
        = attempt(shell(fmt::format("if [ -e /proc/$$/fd/{} ]; then echo inherited; fi", inheritable.get())));

    ::pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(signalSet(signals.output, "SigBlk"), 0u) << signals.sentence();
    // The C library keeps its two internal real-time signals ignored; no standard one may be.
    EXPECT_EQ(signalSet(signals.output, "SigIgn") & 0x7fff'ffffu, 0u) << signals.output;
    EXPECT_EQ(descriptors.output, "") << descriptors.sentence();
}

TEST(ProcessRunner, LeavesNoDescriptorOrChildBehind)
{
    const std::size_t before = openDescriptorCount();
    Launch ending = shell("exec sleep 30");
    ending.timeout = 0.05;
    Launch overflowing { "/usr/bin/yes", {} };
    overflowing.limit = 10;
    for (const Launch& launch : { shell("printf ok"), shell("exit 3"), ending, overflowing, Launch { "/missing", {} } })
        attempt(launch);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(attempt(shell("true"), stopped.get_token()), Cancelled);

    ASSERT_TRUE(reaperFinishes());
    EXPECT_EQ(openDescriptorCount(), before);
    // Asked without reaping (WNOWAIT), so a child this test missed would still be found by its owner.
    siginfo_t info {};
    errno = 0;
    EXPECT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), -1);
    EXPECT_EQ(errno, ECHILD);
}
