// The CPU of applications that run in cgroups of their own, against the kernel's cpu.stat of each:
// real loads in fresh units of a cgroup2 hierarchy this test makes (as root), read by the process
// monitor on this machine's /proc, on a manual clock kept in step with the real one. Each unit is
// removed as soon as it is empty, as the desktop's manager does.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "MeterCore/StoredFile.h"
#include "Platform/Linux/ProcTextFormats.h"
#include "Tallyvane/System/tests/RealTableMonitor.h"

extern "C" char** environ;

namespace tallyvane {
namespace {

constexpr double kReadSeconds = 2;

// The load's application: a name of this program's own, since the monitor sees the loads that
// other runs of it (CTest's shards) make beside it.
std::string loadApp()
{
    return "org.example.Load" + std::to_string(getpid());
}

// Where the unified hierarchy is mounted whole, when it is.
std::optional<std::filesystem::path> unifiedHierarchy()
{
    const auto text = AppFiles::readBytes("/proc/self/mountinfo", 4 * 1024 * 1024);
    if (!text)
        return std::nullopt;
    for (const auto& mount : ProcTextFormats::mountInfo(*text))
        if (mount.type == "cgroup2" && mount.root == "/")
            return mount.mountPoint;
    return std::nullopt;
}

// The cgroup's usage_usec, in nanoseconds.
std::optional<double> usageNanos(const std::filesystem::path& cgroup)
{
    std::ifstream file(cgroup / "cpu.stat");
    std::string key;
    double micros = 0;
    if (!(file >> key >> micros) || key != "usage_usec")
        return std::nullopt;
    return micros * 1000;
}

// Starts `command` inside `cgroup`: a shell moves itself there and then runs it in its place; with
// a gate, only once that file exists, as a launcher moves what it started after the fork.
pid_t startIn(const std::filesystem::path& cgroup, std::vector<std::string> command,
    const std::optional<std::filesystem::path>& gate = std::nullopt)
{
    const std::string wait = gate ? "until [ -e '" + gate->string() + "' ]; do sleep 0.05; done; " : "";
    std::vector<std::string> words { "/bin/sh", "-c",
        wait + "echo $$ > '" + (cgroup / "cgroup.procs").string() + "' && exec \"$@\"", "load" };
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

bool runs(const std::vector<std::string>& command)
{
    std::string line;
    for (const auto& word : command)
        line += "'" + word + "' ";
    return std::system((line + ">/dev/null 2>&1").c_str()) == 0;
}

struct Load {
    const char* name;
    // What the load needs, run once before it to tell whether this machine has it.
    std::vector<std::string> probe;
    // The load; "%d" in a word stands for a folder of the test's own.
    std::vector<std::string> command;
    const char* makefile = nullptr;
    // Moved into its unit only after the monitor has read it outside.
    bool movedAfterARead = false;
    // Seconds between the monitor's reads: at the program's own interval a short load starts and
    // ends between two reads, its unit made and removed unread.
    double readSeconds = kReadSeconds;
};

// Two threads that keep two cores busy until the process has used 3 CPU-seconds.
const Load kBusyThreads { "TwoBusyThreads", { "perl", "-Mthreads", "-e", "1" },
    { "perl", "-Mthreads", "-e",
        "my @t = map { threads->create(sub { 1 while (times)[0] < 3 }) } 1 .. 2; $_->join for @t" } };

// The same, moved into its unit after a read saw it outside every unit.
const Load kBusyThreadsMovedLate { "TwoBusyThreadsMovedAfterARead", kBusyThreads.probe, kBusyThreads.command, nullptr,
    true };

// A shell that runs 200 short children, one after another, each of a few milliseconds.
const Load kShortChildren { "AShellOfShortChildren", { "sh", "-c", "true" },
    { "sh", "-c",
        "n=0; while [ $n -lt 200 ]; do sh -c 'i=0; while [ $i -lt 8000 ]; do i=$((i+1)); done'; n=$((n+1)); "
        "done" } };

// make running eight recipes two at a time, each a shell that runs a busy shell: make, its
// shells and their children end and are reaped all through the run.
const Load kMake { "MakeWithTwoJobs", { "make", "--version" }, { "make", "-s", "-j2", "-C", "%d" },
    "all: a b c d e f g h\n"
    "a b c d e f g h:\n"
    "\t@sh -c 'i=0; while [ $$i -lt 400000 ]; do i=$$((i+1)); done'\n" };

// The same, at the program's own read interval, longer than the whole make.
const Load kMakeBetweenReads { "MakeWithTwoJobsBetweenTwoReads", kMake.probe, kMake.command, kMake.makefile, false,
    ProcessMonitor::kReadInterval };

struct Placement {
    const char* name;
    // The unit's parent, below the test's own cgroup.
    const char* parent;
};

const Placement kUserManager { "InAUnitOfTheUserManager", "user.slice/user-0.slice/user@0.service/app.slice" };
const Placement kOutside { "InAnAppScopeOutsideTheUserManager", "outside.slice" };

struct Case {
    Placement placement;
    Load load;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.placement.name << " " << c.load.name;
}

class ApplicationUnitCPUTest : public RealTableMonitor, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        RealTableMonitor::SetUp();
        const auto hierarchy = unifiedHierarchy();
        if (!hierarchy)
            GTEST_SKIP() << "no cgroup2 hierarchy is mounted whole here";
        m_top = *hierarchy / ("tallyvane-test-" + std::to_string(getpid()) + ".slice");
        std::error_code error;
        std::filesystem::create_directories(m_top / GetParam().placement.parent, error);
        if (error)
            GTEST_SKIP() << "the cgroup2 hierarchy at " << hierarchy->string()
                         << " is not writable here: " << error.message();
        const auto probe = m_top / "probe.scope";
        std::filesystem::create_directory(probe, error);
        const pid_t moved = startIn(probe, { "true" });
        int status = -1;
        const bool movable
            = moved > 0 && ::waitpid(moved, &status, 0) == moved && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::rmdir(probe.c_str());
        if (!movable)
            GTEST_SKIP() << "a process cannot be moved into a new cgroup below " << hierarchy->string();
        if (!runs(GetParam().load.probe))
            GTEST_SKIP() << GetParam().load.probe.front() << " cannot run here";
    }
    void TearDown() override
    {
        if (m_load > 0) {
            ::kill(m_load, SIGKILL);
            ::waitpid(m_load, nullptr, 0);
        }
        m_monitor.reset();
        settle();
        // Deepest first; a cgroup is removed only once empty.
        if (!m_top.empty()) {
            std::vector<std::filesystem::path> folders;
            std::error_code error;
            for (auto it = std::filesystem::recursive_directory_iterator(m_top, error);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(error))
                if (it->is_directory(error))
                    folders.push_back(it->path());
            for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
                ::rmdir(folder->c_str());
            ::rmdir(m_top.c_str());
        }
        RealTableMonitor::TearDown();
    }
    std::filesystem::path archiveFile() const { return root() / "process-usage.json"; }

    // CPU-seconds of the application over the run, as the snapshots showed it and as the
    // stored archive keeps it, and as its unit's cpu.stat counted it.
    struct Measured {
        double live = 0;
        double stored = 0;
        double kernel = 0;
        std::string apps; // the applications of each snapshot that used a core's hundredth, for a failure
    };

    Measured measure()
    {
        const Load& load = GetParam().load;
        startMonitor(Seconds(load.readSeconds), archiveFile());
        // The first snapshot: the reads before the load have been taken.
        while (!m_monitor->latest())
            follow();

        const auto unit = m_top / GetParam().placement.parent / ("app-" + loadApp() + "-42.scope");
        std::filesystem::create_directory(unit);
        auto command = load.command;
        if (load.makefile) {
            std::ofstream(root() / "Makefile") << load.makefile;
            for (auto& word : command)
                if (word == "%d")
                    word = root().string();
        }
        const auto gate = root() / "move";
        const Date started = m_clock.now();
        m_load = startIn(unit, command, load.movedAfterARead ? std::optional(gate) : std::nullopt);
        EXPECT_GT(m_load, 0);
        if (load.movedAfterARead) {
            followPast(started);
            std::ofstream { gate };
        }
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_load > 0 && ::waitpid(m_load, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            follow();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the load ended with " << status;
        m_load = -1;
        Measured measured;
        measured.kernel = usageNanos(unit).value_or(0) / 1e9;
        EXPECT_EQ(::rmdir(unit.c_str()), 0) << "the empty unit goes";

        followPast(m_clock.now() + Seconds(load.readSeconds));
        std::optional<Date> previous;
        for (const auto& snapshot : m_monitor->live()) {
            const double interval = previous ? (snapshot.time - *previous).count() : load.readSeconds;
            previous = snapshot.time;
            measured.apps += "\n ";
            for (const auto& app : snapshot.apps)
                if (app.cpu >= 1)
                    measured.apps += " " + app.name + " " + std::to_string(int(app.cpu)) + "%";
            for (const auto& app : snapshot.apps)
                if (app.name == loadApp())
                    measured.live += app.cpu / 100 * interval;
        }
        m_monitor->stop();
        m_monitor->flushWrites();
        const auto stored = StoredFile::load<ProcessUsageArchive>(archiveFile(), 64'000'000, m_clock.now());
        EXPECT_TRUE(stored);
        if (stored)
            for (const auto& bucket : stored->buckets)
                if (const auto found = bucket.apps.find(loadApp()); found != bucket.apps.end())
                    measured.stored += found->second.cpuSum / 100 * load.readSeconds;
        return measured;
    }

    std::filesystem::path m_top;
    pid_t m_load = -1;
};

TEST_P(ApplicationUnitCPUTest, CountsWhatItsUnitUsedOverTheRunLiveAndStored)
{
    const Measured measured = measure();
    ASSERT_GT(measured.kernel, 1.5) << "the load kept the processors busy for a while";
    const double live = measured.live / measured.kernel;
    const double stored = measured.stored / measured.kernel;
    std::cout << GetParam().placement.name << " " << GetParam().load.name << ": cpu.stat " << measured.kernel
              << " CPU-s, live " << live << ", stored " << stored << " of it\n";
    EXPECT_GE(live, 0.95) << measured.apps;
    EXPECT_LE(live, 1.05) << measured.apps;
    EXPECT_GE(stored, 0.95);
    EXPECT_LE(stored, 1.05);
}

INSTANTIATE_TEST_SUITE_P(Loads, ApplicationUnitCPUTest,
    ::testing::Values(Case { kUserManager, kBusyThreads }, Case { kUserManager, kShortChildren },
        Case { kUserManager, kMake }, Case { kUserManager, kBusyThreadsMovedLate }, Case { kOutside, kBusyThreads },
        Case { kUserManager, kMakeBetweenReads }, Case { kOutside, kShortChildren }, Case { kOutside, kMake },
        Case { kOutside, kMakeBetweenReads }),
    [](const ::testing::TestParamInfo<Case>& each) {
        return std::string(each.param.placement.name) + "_" + each.param.load.name;
    });

} // namespace
} // namespace tallyvane
