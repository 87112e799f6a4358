#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/ProcTableSource.h"
#include "Platform/Linux/tests/TestFiles.h"
#include "SystemCore/HelperSnapshot.h"
#include "SystemCore/ProcessReader.h"

using namespace tallyvane;

namespace {

// A child that runs `arguments` (a sleep) until it is killed; reaped when the test ends.
class SleepingChild {
public:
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
void awaitName(ProcTableSource& source, pid_t pid, const std::string& name)
{
    for (int i = 0; i < 200; ++i) {
        if (const auto entry = source.entry(pid, false); entry && entry->name == name)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

TEST(ProcTableSource, ReadsThisProcessAndItsChildren)
{
    ProcTableSource source;
    ASSERT_GT(source.bootTime(), 0);
    SleepingChild child;
    awaitName(source, child.pid(), "sleep");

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

    // Gone between the listing and the read: no entry, no path.
    child.stop();
    EXPECT_FALSE(source.entry(child.pid(), true));
    EXPECT_FALSE(source.executablePath(child.pid()));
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
    awaitName(source, inUnit.pid(), "sleep");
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
