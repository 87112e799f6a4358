#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ProcPidFormats.h"
#include "Platform/Linux/ProcTableSource.h"
#include "Platform/Linux/tests/FakeProcTree.h"
#include "Platform/Linux/tests/PidNamespace.h"
#include "Platform/Linux/tests/TestFiles.h"
#include "SystemCore/HelperSnapshot.h"
#include "SystemCore/ProcessReader.h"

using namespace tallyvane;

namespace {

// A child that runs `arguments` (a sleep), or `body` and then waits, until it is killed; reaped
// when the test ends.
class SleepingChild {
public:
    explicit SleepingChild(const std::function<void()>& body)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            body();
            ::pause();
            ::_exit(0);
        }
    }
    explicit SleepingChild(std::vector<std::string> arguments = { "/bin/sleep", "30" })
    {
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~SleepingChild() { stop(); }
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// Waits (briefly) until the child has replaced its image, so /proc shows "sleep".
// Waits until the child has finished replacing its image: exec sets the new name before the new
// argument area exists, so the name alone can be seen while the arguments still read empty.
void awaitExec(ProcTableSource& source, pid_t pid, const std::string& name)
{
    for (int i = 0; i < 200; ++i) {
        const auto entry = source.entry(pid, false);
        const auto arguments = source.arguments(pid);
        if (entry && entry->name == name && arguments && !arguments->empty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A fixture /proc whose processes' files the test rewrites, read through a source whose steady
// clock only moves when the test says so.
class ProcTableSourceStatusCache : public ::testing::Test {
protected:
    static constexpr std::int32_t kPid = 500;
    static inline const std::uint64_t kPage = std::uint64_t(::sysconf(_SC_PAGESIZE));

    void setStat(std::uint64_t startTicks, std::uint64_t residentPages, std::int32_t pid = kPid)
    {
        m_tree.setFile(pid, "stat",
            fmt::format("{} (fixture) S 1 {} {} 0 -1 4194304 97 0 0 0 11 12 13 14 20 0 1 0 {} 3133440 {} "
                        "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 4 0 0 0 0 0 1 1 1 1 1 1 1 0\n",
                pid, pid, pid, startTicks, residentPages));
    }
    // Footprint = anonymous + 4 kB shared + 8 kB swapped.
    void setStatus(std::uint32_t uid, std::uint64_t anonymousKB, std::int32_t pid = kPid)
    {
        m_tree.setFile(pid, "status",
            fmt::format("Name:\tfixture\nUid:\t{0}\t{0}\t{0}\t{0}\nVmRSS:\t{1} kB\nRssAnon:\t{1} kB\n"
                        "RssShmem:\t4 kB\nVmSwap:\t8 kB\n",
                uid, anonymousKB));
    }
    static std::uint64_t footprint(std::uint64_t anonymousKB) { return (anonymousKB + 4 + 8) * 1024; }

    ProcessEntry read(std::int32_t pid = kPid)
    {
        const auto entry = m_source.entry(pid, true);
        EXPECT_TRUE(entry) << pid;
        return entry.value_or(ProcessEntry {});
    }

    FakeProcTree m_tree;
    std::chrono::steady_clock::time_point m_now {};
    ProcTableSource m_source { m_tree.path(), std::nullopt, [this] { return m_now; } };
};

} // namespace

TEST_F(ProcTableSourceStatusCache, StatusIsReadAgainOnlyOnceItIsStale)
{
    setStat(5000, 100);
    setStatus(1000, 1000);
    const auto first = read();
    EXPECT_EQ(first.uid, 1000u);
    EXPECT_EQ(first.resident, 100 * kPage);
    EXPECT_EQ(first.footprint, footprint(1000));
    EXPECT_EQ(first.swapped, 8u * 1024);

    // Within the period the stored status holds; the resident size follows stat on every call.
    setStat(5000, 150);
    setStatus(1001, 2000);
    m_now += ProcTableSource::kStatusRefresh - std::chrono::seconds(1);
    const auto within = read();
    EXPECT_EQ(within.uid, 1000u);
    EXPECT_EQ(within.footprint, footprint(1000));
    EXPECT_EQ(within.resident, 150 * kPage);

    m_now += std::chrono::seconds(1);
    const auto after = read();
    EXPECT_EQ(after.uid, 1001u);
    EXPECT_EQ(after.footprint, footprint(2000));
    EXPECT_EQ(after.resident, 150 * kPage);

    // The period starts again at that read.
    setStatus(1001, 3000);
    m_now += std::chrono::seconds(10);
    EXPECT_EQ(read().footprint, footprint(2000));
}

// A process that allocates shows it at the next read: the footprint's anonymous part comes from
// statm on every call, while status's shared memory and swap stay as last read.
TEST_F(ProcTableSourceStatusCache, TheFootprintFollowsStatmOnEveryRead)
{
    // stat's resident size is the kernel's quick sum of its counters and may stay below statm's
    // exact one for as long as the process lives.
    setStat(5000, 49900);
    setStatus(1000, 1000);
    m_tree.setFile(kPid, "statm", "90000 50000 250 10 0 60000 0\n"); // 250 pages file-backed or shared
    const auto first = read();
    EXPECT_EQ(first.resident, 50000 * kPage);
    EXPECT_EQ(first.footprint, (50000 - 250) * kPage + (4 + 8) * 1024);

    // From 200 MB to 1.55 GB within one cycle, long before status is read again.
    setStat(5000, 1'550'000'000 / kPage);
    m_tree.setFile(kPid, "statm", fmt::format("500000 {} 250 10 0 480000 0\n", 1'550'000'000 / kPage + 250));
    m_now += std::chrono::seconds(2);
    const auto grown = read();
    EXPECT_EQ(grown.footprint, 1'550'000'000 / kPage * kPage + (4 + 8) * 1024);
    EXPECT_EQ(grown.swapped, 8u * 1024) << "swap as status last said";

    // Where statm says nothing usable, status's footprint stands.
    setStat(5000, 100);
    m_tree.setFile(kPid, "statm", "12 3 4\n");
    EXPECT_EQ(read().footprint, footprint(1000));

    // statm is read again only when stat's resident size moved, also where the two never agree:
    // an idle process costs one read.
    setStat(5000, 59900);
    m_tree.setFile(kPid, "statm", "90000 60000 0 10 0 60000 0\n");
    EXPECT_EQ(read().footprint, 60000 * kPage + (4 + 8) * 1024);
    m_tree.setFile(kPid, "statm", "90000 60000 30000 10 0 60000 0\n");
    EXPECT_EQ(read().footprint, 60000 * kPage + (4 + 8) * 1024) << "rss unchanged: statm not read";
    setStat(5000, 59901);
    m_tree.setFile(kPid, "statm", "90000 60001 30000 10 0 60000 0\n");
    EXPECT_EQ(read().footprint, 30001 * kPage + (4 + 8) * 1024);
}

TEST_F(ProcTableSourceStatusCache, ANewProcessAtAReusedPidReadsItsOwnStatus)
{
    setStat(5000, 100);
    setStatus(1000, 1000);
    read();
    setStat(9000, 100); // started later: another process
    setStatus(1002, 2000);
    const auto successor = read();
    EXPECT_EQ(successor.uid, 1002u);
    EXPECT_EQ(successor.footprint, footprint(2000));

    // A process whose status cannot be read (it ended between the two files) has no entry.
    setStat(7000, 10, kPid + 1);
    EXPECT_FALSE(m_source.entry(kPid + 1, true));
}

TEST_F(ProcTableSourceStatusCache, AChangedFolderOwnerReadsStatusAgain)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the folder another owner needs root";
    setStat(5000, 100);
    setStatus(1000, 1000);
    read();
    // As after a setuid call, or a process that became undumpable: the folder changes hands. In
    // the process's first minute here that shows at the next read.
    m_now += ProcTableSource::kOwnerWatch - std::chrono::seconds(10);
    setStatus(1003, 2000);
    ASSERT_EQ(::chown((m_tree.path() / std::to_string(kPid)).c_str(), 1003, 1003), 0);
    const auto changed = read();
    EXPECT_EQ(changed.uid, 1003u);
    EXPECT_EQ(changed.footprint, footprint(2000));

    // Later the owner is looked at with the status: a change shows when that is read again, which
    // the status read just now started over.
    const auto statusRead = m_now;
    m_now += std::chrono::seconds(10);
    setStatus(1004, 3000);
    ASSERT_EQ(::chown((m_tree.path() / std::to_string(kPid)).c_str(), 1004, 1004), 0);
    m_now = statusRead + ProcTableSource::kStatusRefresh - std::chrono::seconds(1);
    EXPECT_EQ(read().uid, 1003u);
    m_now += std::chrono::seconds(1);
    const auto refreshed = read();
    EXPECT_EQ(refreshed.uid, 1004u);
    EXPECT_EQ(refreshed.footprint, footprint(3000));

    // A later process at the pid is watched from its own start.
    setStat(9000, 100);
    setStatus(1004, 1000);
    read();
    setStatus(1005, 2000);
    ASSERT_EQ(::chown((m_tree.path() / std::to_string(kPid)).c_str(), 1005, 1005), 0);
    m_now += std::chrono::seconds(10);
    EXPECT_EQ(read().uid, 1005u);
}

TEST_F(ProcTableSourceStatusCache, ForgetsProcessesNoLongerListed)
{
    setStat(5000, 100);
    setStatus(1000, 1000);
    setStat(5000, 100, kPid + 1);
    setStatus(1000, 1000, kPid + 1);
    read();
    read(kPid + 1);
    setStatus(1000, 2000);
    setStatus(1000, 2000, kPid + 1);

    m_tree.removeProcess(kPid);
    EXPECT_FALSE(m_source.entry(kPid, true));
    EXPECT_EQ(m_source.pids(), std::vector<std::int32_t> { kPid + 1 });
    // Only a listing forgets: the listed process keeps its stored figures. The gone one's are
    // dropped, which shows when the same pid and start come back (no real process can).
    EXPECT_EQ(read(kPid + 1).footprint, footprint(1000));
    setStat(5000, 100);
    setStatus(1000, 2000);
    EXPECT_EQ(read().footprint, footprint(2000));
}

TEST(ProcTableSource, ResidentSizeFromStatFollowsVmRSSOfALiveChild)
{
    constexpr std::size_t kTouched = 64 << 20;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    FileDescriptor ready(ends[0]);
    FileDescriptor told(ends[1]);
    SleepingChild child([&] {
        void* block = ::mmap(nullptr, kTouched, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            ::_exit(1);
        std::memset(block, 1, kTouched);
        (void)!::write(told.get(), "x", 1);
    });
    told.reset();
    char byte = 0;
    ASSERT_EQ(::read(ready.get(), &byte, 1), 1);

    ProcTableSource source;
    const auto entry = source.entry(child.pid(), true);
    std::string buffer;
    const auto text = ProcFile::readAt(AT_FDCWD, fmt::format("/proc/{}/status", child.pid()).c_str(), buffer, 1 << 16);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(text);
    const auto vmRSS = ProcPidFormats::status(*text).vmRSS;
    ASSERT_TRUE(vmRSS);
    ASSERT_TRUE(entry->resident);
    EXPECT_GE(*vmRSS, kTouched);
    // stat's rss is the kernel's quick read of the three counters VmRSS sums exactly: each CPU
    // may hold back less than a batch of each (max(32, 2 × CPUs) pages), never more.
    const auto cpus = std::uint64_t(::sysconf(_SC_NPROCESSORS_CONF));
    const auto heldBack = 3 * std::max<std::uint64_t>(32, 2 * cpus) * cpus * std::uint64_t(::sysconf(_SC_PAGESIZE));
    EXPECT_LE(std::max(*entry->resident, *vmRSS) - std::min(*entry->resident, *vmRSS), heldBack)
        << *entry->resident << " vs " << *vmRSS;
}

TEST(ProcTableSource, ReadsThisProcessAndItsChildren)
{
    ProcTableSource source;
    ASSERT_GT(source.bootTime(), 0);
    SleepingChild child;
    awaitExec(source, child.pid(), "sleep");

    const auto pids = source.pids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), 1), pids.end());

    const auto own = source.entry(::getpid(), true);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->ppid, ::getppid());
    EXPECT_EQ(own->uid, ::geteuid());
    EXPECT_GT(own->resident.value_or(0), 0u);
    EXPECT_GT(own->footprint.value_or(0), 0u);
    const double age = unixSeconds(dateFromUnixSeconds(double(::time(nullptr)))) - unixSeconds(own->start);
    EXPECT_GE(age, -1);
    EXPECT_LT(age, 3600);
    // The boot time is read once: the identity never jitters.
    EXPECT_EQ(source.entry(::getpid(), false)->identity(), own->identity());

    const auto sleeper = source.entry(child.pid(), true);
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(sleeper->name, "sleep");
    EXPECT_EQ(sleeper->ppid, ::getpid());
    EXPECT_EQ(source.executablePath(child.pid()), "/usr/bin/sleep");
    const auto arguments = source.arguments(child.pid());
    EXPECT_EQ(arguments, (std::vector<std::string> { "/bin/sleep", "30" }));
    EXPECT_TRUE(source.cgroup(child.pid()));

    // Gone between the listing and the read: no entry, no path, and no figures through the stat
    // file the earlier reads kept open.
    ASSERT_TRUE(source.times(child.pid()));
    child.stop();
    EXPECT_FALSE(source.times(child.pid()));
    EXPECT_FALSE(source.entry(child.pid(), true));
    EXPECT_FALSE(source.executablePath(child.pid()));
}

// The newest pid moves with every process started, and a folder that is not this namespace's
// /proc tells none, whatever its loadavg says.
TEST(ProcTableSource, NewestPidFollowsStartedProcessesOfThisNamespaceOnly)
{
    ProcTableSource source;
    const auto before = source.newestPid();
    ASSERT_TRUE(before);
    SleepingChild child;
    const auto after = source.newestPid();
    ASSERT_TRUE(after);
    EXPECT_NE(*after, *before);
    EXPECT_GE(*after, child.pid()) << "unless pids wrapped around in between";

    for (const auto& [self, newest] : std::vector<std::pair<std::int32_t, std::optional<std::int32_t>>> {
             { ::getpid(), 5678 }, { ::getpid() + 1, std::nullopt } }) {
        FakeProcTree tree;
        std::ofstream(tree.path() / "loadavg") << "0.01 0.04 0.00 1/234 5678\n";
        std::filesystem::create_symlink(fmt::format("{}", self), tree.path() / "self");
        EXPECT_EQ(ProcTableSource(tree.path()).newestPid(), newest) << self;
    }
}

// While loadavg names the same newest pid, no process can have started: the last listing serves,
// less the processes found gone; a new pid lists the folder again.
TEST_F(ProcTableSourceStatusCache, ListsAgainOnlyOnceANewPidWasHandedOut)
{
    const auto setNewest = [&](int newest) {
        std::ofstream(m_tree.path() / "loadavg", std::ios::trunc) << fmt::format("0.01 0.04 0.00 1/234 {}\n", newest);
    };
    // loadavg names pids of this namespace only when the folder's "self" is this process.
    setNewest(kPid + 1);
    std::filesystem::create_symlink(fmt::format("{}", ::getpid()), m_tree.path() / "self");
    ProcTableSource source(m_tree.path());
    const auto sortedPids = [&] {
        auto pids = source.pids();
        std::sort(pids.begin(), pids.end());
        return pids;
    };
    for (const auto pid : { kPid, kPid + 1 }) {
        setStat(5000, 100, pid);
        setStatus(1000, 1000, pid);
    }
    ASSERT_EQ(sortedPids(), (std::vector<std::int32_t> { kPid, kPid + 1 }));

    setStat(5000, 100, kPid + 2);
    EXPECT_EQ(sortedPids(), (std::vector<std::int32_t> { kPid, kPid + 1 })) << "listed again with no new pid";
    m_tree.removeProcess(kPid);
    EXPECT_FALSE(source.entry(kPid, true));
    EXPECT_EQ(sortedPids(), std::vector<std::int32_t> { kPid + 1 }) << "an ended process stays listed";

    setNewest(kPid + 2);
    EXPECT_EQ(sortedPids(), (std::vector<std::int32_t> { kPid + 1, kPid + 2 }));
}

// The pids between the newest of a listing and the newest now are the processes started since,
// listed from a pid of that listing: a child started since is there, a thread started since is
// not (its id names no process), and no pid outside the two is.
TEST(ProcTableSource, PidsBetweenAListingsNewestAndNowAreTheProcessesStartedSince)
{
    ProcTableSource source;
    const auto newest = source.newestPid();
    ASSERT_TRUE(newest);
    const auto listed = source.pids();
    ASSERT_FALSE(listed.empty());

    SleepingChild child;
    std::promise<pid_t> threadId;
    std::promise<void> release;
    std::thread thread([&] {
        threadId.set_value(::gettid());
        release.get_future().wait();
    });
    const pid_t threadPid = threadId.get_future().get();
    const auto now = source.newestPid();
    if (!now || child.pid() <= *newest || threadPid <= *newest || *now < threadPid) {
        release.set_value();
        thread.join();
        GTEST_SKIP() << "pids wrapped around";
    }
    const auto started = source.pidsBetween(*newest, *now);
    release.set_value();
    thread.join();

    EXPECT_NE(std::find(started.begin(), started.end(), child.pid()), started.end());
    EXPECT_EQ(std::find(started.begin(), started.end(), threadPid), started.end());
    EXPECT_TRUE(std::is_sorted(started.begin(), started.end()));
    for (const auto pid : started) {
        EXPECT_GT(pid, *newest);
        EXPECT_LE(pid, *now);
    }
    // Listed again from the part's own pids, it holds the child still, and the listing's whole
    // table is as it was.
    const auto again = source.pidsBetween(*newest, *now);
    EXPECT_NE(std::find(again.begin(), again.end(), child.pid()), again.end());
    const auto whole = source.pidsBetween(0, *now);
    for (const auto pid : listed) {
        if (pid <= *now && source.times(pid)) {
            EXPECT_NE(std::find(whole.begin(), whole.end(), pid), whole.end()) << pid;
        }
    }
}

TEST(ProcTableSource, GroupsOfThisMachinesProcesses)
{
    ProcTableSource source;
    ManualClock clock(dateFromUnixSeconds(double(::time(nullptr))));
    ProcessReader reader(source, clock);
    const auto readings = reader.read();
    ProcessAttribution::ReadingsByPid byPid;
    for (const auto& reading : readings)
        byPid.emplace(reading.pid, reading);
    ASSERT_TRUE(byPid.contains(::getpid()));
    const auto& own = byPid.at(::getpid());
    EXPECT_EQ(own.label, ProcessAttribution::executableName(own.name, own.path));

    // The reader fills the cgroup the grouping rests on. This test program is no desktop
    // application: where it runs outside any unit (a container, a login session) it is a
    // command-line tool.
    ASSERT_TRUE(own.cgroup);
    EXPECT_TRUE(own.cgroup->starts_with("/"));
    const bool inAUnit = own.cgroup->find(".service") != std::string::npos
        || own.cgroup->find("app-") != std::string::npos || own.cgroup->find("init.scope") != std::string::npos;
    if (!inAUnit) {
        EXPECT_EQ(ProcessAttribution::groupName(::getpid(), byPid), ProcessAttribution::commandLineGroup);
    }

    // Process 1 is the system's where systemd runs it.
    if (byPid.contains(1) && byPid.at(1).name == "systemd") {
        EXPECT_EQ(ProcessAttribution::groupName(1, byPid), ProcessAttribution::macOSGroup);
    }
}

TEST(ProcTableSource, AProcessInATransientApplicationUnitGroupsAsThatApplication)
{
    ProcTableSource source;
    if (::access("/usr/bin/systemd-run", X_OK) != 0
        || source.entry(1, false).value_or(ProcessEntry {}).name != "systemd")
        GTEST_SKIP() << "no systemd here: the transient-unit case needs it";
    ManualClock clock(dateFromUnixSeconds(double(::time(nullptr))));
    ProcessReader reader(source, clock);
    // With --scope, systemd-run becomes the command once the unit exists.
    SleepingChild inUnit({ "/usr/bin/systemd-run", "--user", "--scope", "--quiet",
        "--unit=app-tallyvanetest-" + std::to_string(::getpid()) + ".scope", "/bin/sleep", "30" });
    awaitExec(source, inUnit.pid(), "sleep");
    const auto entry = source.entry(inUnit.pid(), false);
    if (!entry || entry->name != "sleep")
        GTEST_SKIP() << "no user manager to start a transient unit in";
    const auto again = reader.read();
    ProcessAttribution::ReadingsByPid withUnit;
    for (const auto& reading : again)
        withUnit.emplace(reading.pid, reading);
    EXPECT_EQ(ProcessAttribution::groupName(inUnit.pid(), withUnit), "tallyvanetest");
}

TEST(ProcTableSource, HelperSnapshotFileMustBeSafeToRead)
{
    const auto folder = makeTemporaryFolder("tallyvane-helper-");
    const auto file = folder / "processes.json";
    const std::string body = R"({"version":1,"helperVersion":"x","time":1,"processes":[]})";
    writeFile(file, body);
    ::chmod(file.c_str(), 0600);

    EXPECT_FALSE(ProcTableSource().helperSnapshotFile()); // the program sets no path
    ProcTableSource source("/proc", file);
    EXPECT_EQ(source.helperSnapshotFile(), body);

    ::chmod(file.c_str(), 0602); // writable by others
    EXPECT_FALSE(source.helperSnapshotFile());
    ::chmod(file.c_str(), 0600);

    const auto link = folder / "link.json";
    std::filesystem::create_symlink(file, link);
    EXPECT_FALSE(ProcTableSource("/proc", link).helperSnapshotFile());

    const auto big = folder / "big.json";
    writeFile(big, std::string(HelperSnapshots::kMaxFileBytes + 1, ' '));
    EXPECT_FALSE(ProcTableSource("/proc", big).helperSnapshotFile());
    EXPECT_FALSE(ProcTableSource("/proc", folder).helperSnapshotFile()); // not a regular file
    EXPECT_FALSE(ProcTableSource("/proc", folder / "missing.json").helperSnapshotFile());

    // Owned by someone else: only root can make such a file to test with.
    if (::geteuid() == 0) {
        ::chown(file.c_str(), 65534, 65534);
        EXPECT_FALSE(source.helperSnapshotFile());
    }
    std::filesystem::remove_all(folder);
}

// A reader inside a PID namespace (a container's own /proc) knows that its table is not the
// machine's; on the machine's /proc it is.
TEST(ProcTableSourceNamespaces, ATableInsideAPidNamespaceIsPartial)
{
    EXPECT_FALSE(ProcTableSource().partialTable()) << "this machine's own table";
    if (::geteuid() != 0)
        GTEST_SKIP() << "a PID namespace with its own /proc needs root";
    const int status = runInPidNamespace([](const std::filesystem::path& proc) {
        ProcTableSource source(proc);
        return !source.partialTable() ? 12 : source.pids().size() != 1 ? 14 : 0;
    });
    if (status == kNoPidNamespace)
        GTEST_SKIP() << "no PID namespaces here";
    EXPECT_EQ(status, 0) << "11: proc not mounted, 12: not seen as partial, 14: other processes listed";
}

// A cgroup's CPU is its cpu.stat's usage, read below the unified hierarchy the source was given,
// with each child's and whether processes sit in it itself; a path that is not the kernel's form
// reads nothing.
TEST(ProcTableSourceCgroups, ACgroupsCPUIsItsUsageInNanosecondsWithItsChildrens)
{
    const auto folder = makeTemporaryFolder("tallyvane-cgroups-");
    const auto slice = folder / "user.slice/user@1000.service/app.slice";
    std::filesystem::create_directories(slice / "app-x-1.scope");
    std::filesystem::create_directories(slice / "app-y-2.scope");
    std::filesystem::create_directories(slice / "app-z-3.scope"); // being removed: no cpu.stat
    writeFile(slice / "cpu.stat", "usage_usec 9000000\nuser_usec 8000000\n");
    writeFile(slice / "cgroup.procs", "");
    writeFile(slice / "app-x-1.scope/cpu.stat", "usage_usec 4700123\nuser_usec 4000000\nsystem_usec 700123\n");
    writeFile(slice / "app-x-1.scope/cgroup.procs", "310\n");
    writeFile(slice / "app-y-2.scope/cpu.stat", "usage_usec 25\n");
    writeFile(folder / "cpu.stat", "user_usec 1\n");
    ProcTableSource source("/proc", std::nullopt, std::chrono::steady_clock::now, folder);
    EXPECT_EQ(source.cgroupCPU("/user.slice/user@1000.service/app.slice"),
        (CgroupCPU { .nanos = 9'000'000'000u,
            .holdsProcesses = false,
            .children = { { "app-x-1.scope", 4'700'123'000u }, { "app-y-2.scope", 25'000u } } }));
    EXPECT_EQ(source.cgroupCPU("/user.slice/user@1000.service/app.slice/app-x-1.scope"),
        (CgroupCPU { .nanos = 4'700'123'000u, .holdsProcesses = true, .children = {} }));
    EXPECT_FALSE(source.cgroupCPU("/")) << "no usage line";
    EXPECT_FALSE(source.cgroupCPU("/user.slice/missing.scope"));
    EXPECT_FALSE(source.cgroupCPU("user.slice/user@1000.service/app.slice/app-x-1.scope")) << "not absolute";
    EXPECT_FALSE(source.cgroupCPU("/user.slice/../user.slice/user@1000.service/app.slice/app-x-1.scope"));
    std::filesystem::remove_all(folder);

    // This machine's: the cgroup this test runs in has used at least the test's own time.
    std::string buffer;
    const auto own = ProcFile::readAt(AT_FDCWD, "/proc/self/cgroup", buffer, 4096);
    ASSERT_TRUE(own);
    const auto line = own->find("0::");
    if (line == std::string_view::npos)
        GTEST_SKIP() << "no unified hierarchy here";
    const auto rest = own->substr(line + 3);
    const std::string path(rest.substr(0, rest.find('\n')));
    struct rusage self { };
    ::getrusage(RUSAGE_SELF, &self);
    const double selfNanos = (double(self.ru_utime.tv_sec) + double(self.ru_stime.tv_sec)) * 1e9
        + (double(self.ru_utime.tv_usec) + double(self.ru_stime.tv_usec)) * 1e3;
    const auto used = ProcTableSource().cgroupCPU(path);
    ASSERT_TRUE(used) << path;
    EXPECT_GE(double(used->nanos), selfNanos) << path;
    EXPECT_TRUE(used->holdsProcesses) << path << ": this test runs in it";
}

// The hierarchy is looked up in mountinfo at the first read of a cgroup's CPU, not when the source
// is made: the probe and others that never read one do not parse the mounts.
TEST(ProcTableSourceCgroups, TheHierarchyIsFoundAtTheFirstCgroupRead)
{
    const auto folder = makeTemporaryFolder("tallyvane-cgroup-mount-");
    const auto proc = folder / "proc";
    const auto cgroups = folder / "cgroup";
    std::filesystem::create_directories(proc / "self");
    std::filesystem::create_directories(cgroups / "app.slice");
    writeFile(cgroups / "app.slice/cpu.stat", "usage_usec 25\n");
    ProcTableSource source(proc);
    writeFile(proc / "self/mountinfo",
        "36 25 0:30 / " + cgroups.string() + " rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw\n");
    ASSERT_TRUE(source.cgroupCPU("/app.slice"));
    EXPECT_EQ(source.cgroupCPU("/app.slice")->nanos, 25'000u);
    std::filesystem::remove_all(folder);
}
