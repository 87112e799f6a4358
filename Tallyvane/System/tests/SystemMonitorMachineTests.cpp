// The monitors on this machine's own /proc, /sys, statvfs and pressure files, driven by a manual
// clock: every wait ends when the test moves time on, every read is real.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/SamplingThread.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"

using namespace tallyvane;

namespace {

bool hasFamily(const SystemMonitor::Values& values, std::string_view family)
{
    for (const auto& [key, value] : values)
        if (std::string_view(key).starts_with(family))
            return true;
    return false;
}

bool machineHasBattery()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/power_supply", error)) {
        const auto type = AppFiles::readBytes(entry.path() / "type", 64);
        if (type && type->starts_with("Battery"))
            return true;
    }
    return false;
}

bool machineHasWiFi()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error))
        if (std::filesystem::exists(entry.path() / "wireless"))
            return true;
    return false;
}

extern "C" char** environ;

// Starts a shell that counts to `steps` and ends: a short-lived process that keeps a core busy.
pid_t spawnCounter(int steps)
{
    const std::string script = "i=0; while [ $i -lt " + std::to_string(steps) + " ]; do i=$((i+1)); done";
    char shell[] = "/bin/sh";
    char flag[] = "-c";
    std::string text = script;
    char* argv[] = { shell, flag, text.data(), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

// CPU time of this program (RUSAGE_SELF) or of its ended and waited-for children, in nanoseconds.
double cpuNanos(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto nanos = [](const timeval& time) { return double(time.tv_sec) * 1e9 + double(time.tv_usec) * 1e3; };
    return nanos(usage.ru_utime) + nanos(usage.ru_stime);
}

std::string ownName()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

constexpr const char* kOwnNameVariable = "TALLYVANE_TEST_UNDER_OWN_NAME";

// Runs the current test again in a new process of this program under a name no other process
// has: a hard link (or, across file systems, a copy) beside it. The monitor groups processes by
// program, and the other processes of this one (the shards CTest runs beside it) would add their
// CPU to its group. Returns the child's exit status.
int runCurrentTestUnderOwnName()
{
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const auto alias = exe.parent_path() / ("own-name-" + std::to_string(getpid()));
    std::error_code error;
    std::filesystem::remove(alias, error);
    std::filesystem::create_hard_link(exe, alias, error);
    if (error && !std::filesystem::copy_file(exe, alias, error))
        return -1;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string program = alias.string();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* argv[] = { program.data(), filter.data(), nullptr };
    // The child runs this one test whole: no shard settings; it knows itself by the variable.
    std::vector<std::string> variables { std::string(kOwnNameVariable) + "=1" };
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with("GTEST_TOTAL_SHARDS=") && !variable.starts_with("GTEST_SHARD_INDEX="))
            variables.emplace_back(variable);
    }
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = -1;
    int status = -1;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0)
        waitpid(child, &status, 0);
    std::filesystem::remove(alias, error);
    return status;
}

class SystemMonitorMachineTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        m_defaults = std::make_unique<DefaultsStore>(root() / "defaults.json");
    }
    void TearDown() override
    {
        m_monitor.reset();
        settle();
        TemporaryHome::TearDown();
    }
    // Lets every worker call finish and every loop run up to its next sleep.
    void settle()
    {
        for (int round = 0; round < 8; ++round) {
            ASSERT_TRUE(pumpUntil([&] { return m_workers.active() == 0; }));
            m_clock.advance(Seconds(0)); // the sampling thread's calls due now, and their replies
            drainEvents();
        }
    }
    // Moves time on in half seconds, settling after each step.
    // The passes read the real /proc/stat, whose counters move once a jiffy (10 ms): two passes
    // within one read the same counters and give no CPU figure. Each half second of the test clock
    // therefore takes 2 ms of real time, 20 ms between passes.
    void run(double seconds)
    {
        for (double passed = 0; passed < seconds; passed += 0.5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_clock.advance(Seconds(0.5));
            settle();
        }
    }
    SystemMonitor& makeMonitor()
    {
        m_monitor = std::make_unique<SystemMonitor>(SystemMonitor::Services { *m_defaults, m_clock, m_workers });
        return *m_monitor;
    }
    std::filesystem::path cache() const { return root() / "data" / "Skyloam" / "cache"; }
    // A stored gauge archive of an hour 40 days ago (past the retention) and one an hour ago.
    GaugeArchive storeGauges()
    {
        GaugeArchive stored;
        stored.record({ { "cpu.total", 40 } }, m_clock.now() - Seconds(40 * 86'400));
        stored.record({ { "cpu.total", 12 } }, m_clock.now() - Seconds(3'600));
        std::filesystem::create_directories(cache());
        std::ofstream(cache() / "system-gauges.json") << stored.encode();
        return stored;
    }

    ManualLoopClock m_clock;
    LoopWorkers m_workers;
    // Made in SetUp: the temporary root exists only from then on.
    std::unique_ptr<DefaultsStore> m_defaults;
    std::unique_ptr<SystemMonitor> m_monitor;
};

TEST_F(SystemMonitorMachineTest, ReadsTheMachineAndItsProcessesAndKeepsTheArchivesOverARestart)
{
    SystemMonitor& monitor = makeMonitor();
    monitor.start(true);
    settle();
    // The first pass: no CPU yet; memory, load and storage at once.
    EXPECT_FALSE(monitor.latest().contains("cpu.total"));
    EXPECT_TRUE(monitor.latest().contains("storage.total"));
    EXPECT_TRUE(monitor.latest().contains("memory.physical"));
    EXPECT_TRUE(monitor.latest().contains("load.0"));
    EXPECT_FALSE(monitor.processes().latest()) << "the first process cycle publishes nothing";

    run(10.5);
    for (const std::string_view family : { "cpu.", "memory.", "load.", "storage." })
        EXPECT_TRUE(hasFamily(monitor.latest(), family)) << family;
    // Without a battery the pass says so and carries no charge: the dropdown shows no chip.
    EXPECT_EQ(monitor.latest().at("battery.present"), machineHasBattery() ? 1 : 0);
    EXPECT_EQ(monitor.latest().contains("battery.charge"), machineHasBattery());
    EXPECT_EQ(hasFamily(monitor.latest(), "wifi."), machineHasWiFi());
    EXPECT_EQ(monitor.observed().size(), monitor.latest().size());
    EXPECT_FALSE(monitor.recentCPU().empty());
    EXPECT_TRUE(SystemReadings::cpuAverage(monitor.enabled(), monitor.recentCPU(), m_clock.now()));
    EXPECT_TRUE(SystemReadings::memoryUsedPercent(monitor.latest()));
    EXPECT_NE(monitor.volumeName(), "Startup volume");
    EXPECT_FALSE(monitor.archive().buckets.empty());

    // The second process cycle lists this very program in its group.
    ASSERT_TRUE(monitor.processes().latest());
    const std::string name = ownName();
    bool listed = false;
    for (const AppUsage& app : monitor.processes().latest()->apps)
        for (const ProcessItemUsage& item : app.items)
            listed = listed || (item.label == name && item.count >= 1);
    EXPECT_TRUE(listed) << name;
    EXPECT_FALSE(monitor.processes().helperVersion()) << "the built-in collector has no helper version";
    ASSERT_EQ(monitor.processes().live().size(), 1U);
    EXPECT_EQ(monitor.processes().live().back(), *monitor.processes().latest()) << "the latest is the last kept";

    // Stopping clears the figures and the pressure word and saves both archives.
    monitor.stop();
    EXPECT_TRUE(monitor.latest().empty());
    EXPECT_TRUE(monitor.observed().empty());
    EXPECT_EQ(monitor.pressure(), "Awaiting a pressure event");
    EXPECT_FALSE(monitor.running());
    EXPECT_FALSE(monitor.processes().running());
    monitor.flushWrites();
    EXPECT_TRUE(std::filesystem::exists(cache() / "system-gauges.json"));
    EXPECT_TRUE(std::filesystem::exists(cache() / "process-usage.json"));
    const GaugeArchive gauges = monitor.archive();
    const ProcessUsageArchive processes = monitor.processes().archive();
    ASSERT_FALSE(processes.buckets.empty());

    m_monitor.reset();
    SystemMonitor& again = makeMonitor();
    EXPECT_EQ(again.archive(), gauges);
    EXPECT_EQ(again.processes().archive(), processes);
}

// The stored archive is read on a thread of its own beside the start: the first passes' readings go
// into it rather than replace it or be replaced by it, and clearing the history at once leaves
// none of it, in memory or on disk.
TEST_F(SystemMonitorMachineTest, TheArchiveReadBesideTheStartTakesTheFirstReadingsAndCanBeClearedAtOnce)
{
    SystemMonitor& earlier = makeMonitor();
    earlier.start(false);
    run(10.5);
    earlier.stop();
    earlier.flushWrites();
    const GaugeArchive stored = earlier.archive();
    ASSERT_FALSE(stored.buckets.empty());

    // Two minutes on: the next readings open buckets of their own.
    m_monitor.reset();
    m_clock.advance(Seconds(120));
    SystemMonitor& second = makeMonitor();
    second.start(false);
    run(0.5); // the sampling thread's next whole second
    // The first pass's reading, in a bucket of its own after the stored ones.
    const GaugeArchive& firstPass = second.archive();
    ASSERT_EQ(firstPass.buckets.size(), stored.buckets.size() + 1);
    EXPECT_TRUE(firstPass.buckets.back().counts.contains("memory.physical"));
    run(5.5);
    const GaugeArchive both = second.archive();
    ASSERT_GT(both.buckets.size(), stored.buckets.size());
    EXPECT_TRUE(std::equal(stored.buckets.begin(), stored.buckets.end(), both.buckets.begin()));
    EXPECT_GT(both.buckets.back().start, stored.buckets.back().start);
    second.stop();
    second.flushWrites();

    m_monitor.reset();
    SystemMonitor& cleared = makeMonitor();
    cleared.clearHistory();
    EXPECT_TRUE(cleared.archive().buckets.empty());
    cleared.flushWrites();
    m_monitor.reset();
    EXPECT_TRUE(makeMonitor().archive().buckets.empty());
}

// The process archive is read on a thread of its own too. A week of buckets of many applications
// takes a while to decode: a save asked for before then writes the stored buckets, not an empty
// archive over them, and the first use finds them.
TEST_F(SystemMonitorMachineTest, AProcessArchiveStillLoadingIsKeptBySavesAndThereAtFirstUse)
{
    ProcessUsageArchive stored;
    for (int bucket = 0; bucket < 1'000; ++bucket) {
        auto& added = stored.buckets.emplace_back();
        added.start = dateFromUnixSeconds(1'764'000'000.0 + bucket * 600);
        for (int app = 0; app < 60; ++app)
            added.apps["application " + std::to_string(app)]
                = { .cpuSum = double(app), .memorySum = 1e6 * app, .samples = 60, .peakCPU = 2.0 * app };
        added.unattributedCPU = { .cpuSum = 5, .samples = 60 };
    }
    const auto file = cache() / "process-usage.json";
    std::filesystem::create_directories(cache());
    std::ofstream(file) << nlohmann::json(stored).dump();

    SystemMonitor& saving = makeMonitor();
    saving.processes().saveArchive();
    saving.flushWrites();
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(file)).get<ProcessUsageArchive>(), stored);

    m_monitor.reset();
    EXPECT_EQ(makeMonitor().processes().archive(), stored);
}

// The launch's restart stops the process monitor before its stored archive is in: the save that
// stop owes waits for the take-in (here the flush) and keeps what was stored.
TEST_F(SystemMonitorMachineTest, ARestartBeforeTheProcessArchiveIsInSavesItAtTheFlush)
{
    ProcessUsageArchive stored;
    auto& bucket = stored.buckets.emplace_back();
    bucket.start = dateFromUnixSeconds(1'764'000'000.0);
    bucket.apps["application"] = { .cpuSum = 3, .memorySum = 1e6, .samples = 60, .peakCPU = 4 };
    const auto file = cache() / "process-usage.json";
    std::filesystem::create_directories(cache());
    std::ofstream(file) << nlohmann::json(stored).dump();
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
    const auto before = std::filesystem::last_write_time(file);

    SystemMonitor& monitor = makeMonitor();
    monitor.restart(false);
    monitor.flushWrites();
    EXPECT_GT(std::filesystem::last_write_time(file), before) << "the stop's save was written";
    const auto written = nlohmann::json::parse(std::ifstream(file)).get<ProcessUsageArchive>();
    ASSERT_FALSE(written.buckets.empty());
    EXPECT_EQ(written.buckets.front(), stored.buckets.front());
}

TEST_F(SystemMonitorMachineTest, MonitoringOffKeepsOnlyWiFiFiguresAndOnBringsThemBackAtTheNextPass)
{
    SystemMonitor& monitor = makeMonitor();
    monitor.start(true);
    run(5.5);
    ASSERT_TRUE(monitor.latest().contains("cpu.total"));
    ASSERT_TRUE(monitor.processes().running());

    monitor.setEnabled(false);
    EXPECT_EQ(m_defaults->boolean("system.enabled"), false);
    EXPECT_FALSE(monitor.processes().running());
    for (const auto& [key, value] : monitor.latest())
        EXPECT_TRUE(key.starts_with("wifi.")) << key;
    EXPECT_EQ(monitor.observed().size(), monitor.latest().size());
    run(5.5);
    for (const auto& [key, value] : monitor.latest())
        EXPECT_TRUE(key.starts_with("wifi.")) << key;
    EXPECT_FALSE(SystemReadings::cpuAverage(monitor.enabled(), monitor.recentCPU(), m_clock.now()));

    monitor.setEnabled(true);
    EXPECT_TRUE(monitor.processes().running());
    run(5.5);
    EXPECT_TRUE(monitor.latest().contains("cpu.total"));
    EXPECT_TRUE(monitor.latest().contains("memory.physical"));
    EXPECT_TRUE(monitor.latest().contains("load.0"));
}

// Under the shared tick a pass's reply waits for the tick's turn, yet the passes keep their five
// seconds on the sampling thread: only their display waits, and every whole minute of the gauge
// archive holds twelve of them.
TEST_F(SystemMonitorMachineTest, UnderTheSharedTickPassesKeepTheirFiveSecondsAndOnlyTheirDisplayWaits)
{
    MainThread::SharedTick tick(Seconds(2));
    SystemMonitor& monitor = makeMonitor();
    const Date start = m_clock.now();
    monitor.start(false);
    settle();
    std::set<double> taken;
    for (int turn = 0; turn < 90; ++turn) {
        const auto before = monitor.observed();
        run(2);
        EXPECT_EQ(monitor.observed(), before) << "applied between turns of the tick";
        tick.turn();
        settle();
        if (const auto at = monitor.observed().find("memory.physical"); at != monitor.observed().end())
            taken.insert((at->second - start).count());
    }
    EXPECT_EQ(taken.size(), 37U) << "one pass at the start, then one every 5 s of 180";
    EXPECT_TRUE(std::ranges::all_of(taken, [](double at) { return std::fmod(at, 5) == 0; }));
    int wholeMinutes = 0;
    for (const GaugeBucket& bucket : monitor.archive().buckets) {
        if (bucket.start < start || bucket.start + Seconds(60) > m_clock.now())
            continue;
        ++wholeMinutes;
        EXPECT_EQ(bucket.counts.at("memory.physical"), 12) << (bucket.start - start).count();
    }
    EXPECT_EQ(wholeMinutes, 2);
}

TEST_F(SystemMonitorMachineTest, StartWhileRunningIsIgnoredAndRestartResetsTheSampler)
{
    SystemMonitor& monitor = makeMonitor();
    monitor.start(false);
    run(5.5);
    ASSERT_TRUE(monitor.latest().contains("cpu.total"));
    // The pass, the process read and the young-process watch wait on the sampling thread.
    const auto sampling = SamplingThread::shared(m_clock);
    EXPECT_EQ(sampling->pendingJobs(), 3U);
    monitor.start(true); // ignored: one loop, same flag
    EXPECT_EQ(sampling->pendingJobs(), 3U);
    EXPECT_EQ(m_clock.pendingTimers(), 0U) << "the main thread waits for nothing";

    monitor.restart(false);
    run(0.5); // the sampling thread's next whole second
    // A fresh sampler has no CPU counters: the first pass after the restart holds no CPU figure.
    EXPECT_FALSE(monitor.latest().contains("cpu.total"));
    EXPECT_TRUE(monitor.latest().contains("memory.physical"));
    monitor.flushWrites();
    EXPECT_TRUE(std::filesystem::exists(cache() / "system-gauges.json")) << "every stop saves the archive";
}

// The program starts its monitor through a restart, whose stop writes the archive just read back
// once it is taken in (here by the flush): compacted, so a bucket past the retention leaves the file too.
TEST_F(SystemMonitorMachineTest, ARestartOfAMonitorNotYetRunningWritesTheStoredArchiveBack)
{
    const GaugeArchive stored = storeGauges();
    const auto file = cache() / "system-gauges.json";

    SystemMonitor& monitor = makeMonitor();
    ASSERT_FALSE(monitor.running());
    monitor.restart(false);
    monitor.flushWrites();
    const auto bytes = AppFiles::readBytes(file, 1'000'000);
    ASSERT_TRUE(bytes);
    const auto written = GaugeArchive::decode(*bytes);
    ASSERT_EQ(written.buckets.size(), 1U) << "the file still holds the bucket of 40 days ago";
    EXPECT_EQ(written.buckets.front().start, stored.buckets.back().start);
    EXPECT_EQ(written, monitor.archive());
    EXPECT_TRUE(monitor.running());
}

// The launch's restart leaves the stored archive to its decoding thread; the save it owes is made
// when the first pass takes the archive in, with no flush asked for.
TEST_F(SystemMonitorMachineTest, TheSaveOfARestartBeforeTheArchiveIsInFollowsTheFirstPass)
{
    const GaugeArchive stored = storeGauges();
    const auto file = cache() / "system-gauges.json";

    SystemMonitor& monitor = makeMonitor();
    monitor.restart(false);
    run(5.5);
    std::optional<GaugeArchive> written;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto bytes = AppFiles::readBytes(file, 1'000'000); bytes && *bytes != stored.encode()) {
            written = GaugeArchive::decode(*bytes);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(written) << "the stored file was not written back after the first pass";
    EXPECT_EQ(written->buckets.front().start, stored.buckets.back().start) << "compacted to 30 days";
    EXPECT_EQ(written->buckets.size(), 2U) << "the first pass's minute follows the stored hour";
}

TEST_F(SystemMonitorMachineTest, ABurstOfShortLivedChildrenIsCreditedToTheProgramThatStartedThem)
{
    if (!std::getenv(kOwnNameVariable)) {
        const int status = runCurrentTestUnderOwnName();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the run under a name of its own failed: " << status;
        return;
    }
    SystemMonitor& monitor = makeMonitor();
    monitor.start(true);
    // Reads come every 10 s, give or take the young-process watch's step.
    for (int step = 0; step < 60 && !monitor.processes().latest(); ++step)
        run(0.5);
    ASSERT_TRUE(monitor.processes().latest());
    const Date firstRead = monitor.processes().latest()->time;
    const double selfBefore = cpuNanos(RUSAGE_SELF);
    const double childrenBefore = cpuNanos(RUSAGE_CHILDREN);

    // Forty shells of a few tens of milliseconds each, four at a time, the young-process watch
    // looking while they run; each is waited for, and none is alive at the next read.
    for (int round = 0; round < 10; ++round) {
        std::vector<pid_t> children;
        for (int i = 0; i < 4; ++i) {
            children.push_back(spawnCounter(20'000));
            ASSERT_GT(children.back(), 0);
        }
        run(0.5);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    for (int step = 0; step < 40 && monitor.processes().latest()->time == firstRead; ++step)
        run(0.5);
    const auto& latest = monitor.processes().latest();
    ASSERT_NE(latest->time, firstRead) << "no second read";
    const double interval = (latest->time - firstRead).count();
    const auto percent = [&](double nanos) { return nanos / (interval * 1e9) * 100; };
    const double children = percent(cpuNanos(RUSAGE_CHILDREN) - childrenBefore);
    const double self = percent(cpuNanos(RUSAGE_SELF) - selfBefore);
    ASSERT_GT(children, 2 * self) << "the burst kept a core busy for a while";

    // The shells' time comes back through this program's count of reaped children: its item
    // carries its own time and theirs, not its own alone, and none of it twice.
    const std::string name = ownName();
    const ProcessItemUsage* own = nullptr;
    for (const AppUsage& app : latest->apps)
        for (const ProcessItemUsage& item : app.items)
            own = item.label == name ? &item : own;
    ASSERT_NE(own, nullptr);
    EXPECT_GE(own->cpu, 0.8 * (self + children)) << "own " << self << "%, children " << children << "%";
    EXPECT_LE(own->cpu, 1.2 * (self + children) + 2) << "own " << self << "%, children " << children << "%";
}

} // namespace
