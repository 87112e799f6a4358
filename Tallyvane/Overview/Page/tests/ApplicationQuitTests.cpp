/*
 * Tests how an application is found by name and which ways of ending it are tried in which order,
 * with no bus, display or foreign program involved. FakeApplications supplies the listed
 * applications and the pid table, while each Desktop is filled with lambdas for the quit request,
 * the window closing and the system monitor, in that order. The lambdas count their calls and
 * answer at once, so the counters can be read as soon as ask() returns.
 */
#include "Tallyvane/Overview/Page/ApplicationQuit.h"

#include <map>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

// The list and the pid table are filled separately: a test can list an application without giving
// it a process, or map a pid to whatever entry it needs.
class FakeApplications final : public DesktopApplicationSource {
public:
    std::vector<DesktopApplication> apps;
    std::map<std::int64_t, DesktopApplication> byPid;
    std::optional<DesktopApplication> running(std::int64_t pid) const override
    {
        const auto found = byPid.find(pid);
        return found == byPid.end() ? std::nullopt : std::optional(found->second);
    }
    std::vector<DesktopApplication> running() const override { return apps; }
    std::optional<DesktopApplication> installed(const std::string&) const override { return std::nullopt; }
};

// A process of another user: a child that drops to "nobody" when the tests run as root, else the
// first process (root's); none where neither holds.
class AnotherUsersProcess {
public:
    // As root, the pid is published only after the child has written its byte, so it has surely
    // changed user by then. If the change fails, the child exits and read() returns 0, which
    // leaves the pid at -1. That end of file arrives only because the parent closes its own write
    // end first; otherwise read() would block for ever.
    AnotherUsersProcess()
    {
        struct stat about { };
        if (::getuid() != 0) {
            // The owner of /proc/1 is the user of process 1. Where that is the test's own user, as
            // can happen in a container, the pid stays -1.
            if (::stat("/proc/1", &about) == 0 && about.st_uid != ::getuid())
                m_pid = 1;
            return;
        }
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // The group goes first, because after setuid() the child no longer has the right to
            // change it. The child then sleeps in pause() until the destructor kills it.
            if (::setgid(65534) == 0 && ::setuid(65534) == 0 && ::write(ready[1], "u", 1) == 1)
                ::pause();
            ::_exit(1);
        }
        ::close(ready[1]);
        char byte = 0;
        if (m_child > 0 && ::read(ready[0], &byte, 1) == 1)
            m_pid = m_child;
        ::close(ready[0]);
    }
    ~AnotherUsersProcess()
    {
        // Only a forked child is signalled, never process 1, which is held in m_pid alone. The
        // check also covers a failed fork: kill() with -1 would reach every process the user may
        // signal. waitpid() then removes the zombie.
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    // A copy would kill and reap the same child a second time.
    AnotherUsersProcess(const AnotherUsersProcess&) = delete;
    AnotherUsersProcess& operator=(const AnotherUsersProcess&) = delete;

    std::int64_t pid() const { return m_pid; }

private:
    pid_t m_child = -1;
    // Stays -1 when no such process could be had; the test then leaves out its checks on it.
    std::int64_t m_pid = -1;
};

DesktopApplication desktopApp(std::string id, std::string name)
{
    return { std::move(id), "/usr/share/applications/x.desktop", std::move(name), std::nullopt, std::nullopt,
        std::nullopt };
}

TEST(ApplicationQuit, FindsByNameThenByEntryNameExactly)
{
    FakeApplications source;
    source.apps
        = { desktopApp("org.example.Maps", "Maps"), desktopApp("Maps", "Atlas"), desktopApp("editor", "Editor") };
    EXPECT_EQ(ApplicationQuit::find(source, "Maps")->id, "org.example.Maps") << "a Name wins over an entry name";
    // "editor" differs from the Name "Editor" in case, so it matches only as an entry name.
    EXPECT_EQ(ApplicationQuit::find(source, "editor")->name, "Editor");
    EXPECT_FALSE(ApplicationQuit::find(source, "maps")) << "case matters";
    EXPECT_FALSE(ApplicationQuit::find(source, "Terminal"));
}

// The order of the polite ways: the quit action, else the windows when there are any, else the
// system monitor.
TEST(ApplicationQuit, AsksPolitelyAndFallsBackToTheSystemMonitor)
{
    FakeApplications source;
    source.apps = { desktopApp("org.example.Editor", "Editor") };
    // The first three fields are the input, the last three the expected number of calls. A refused
    // request with 0 windows gives 1, 1, 1, as all the ways are tried; "Gone" is not listed, so
    // nothing is asked and the monitor opens directly.
    const struct {
        const char* name;
        bool accepted;
        std::size_t windows;
        int quitRequests;
        int closeRequests;
        int monitors;
    } cases[] {
        { "Editor", true, 1, 1, 0, 0 },
        { "Editor", false, 2, 1, 1, 0 },
        { "Editor", false, 0, 1, 1, 1 },
        { "Gone", true, 1, 0, 0, 1 },
    };
    for (const auto& one : cases) {
        int requests = 0;
        int closes = 0;
        int monitors = 0;
        std::string asked;
        const ApplicationQuit::Desktop desktop {
            [&](const DesktopApplication& application, std::function<void(bool)> done) {
                ++requests;
                asked = application.id;
                done(one.accepted);
            },
            [&](const std::function<bool(std::int64_t)>&) {
                ++closes;
                return one.windows;
            },
            [&] { ++monitors; },
        };
        ApplicationQuit::ask(source, one.name, desktop);
        const auto label = std::string(one.name) + (one.accepted ? " accepted, " : " refused, ")
            + std::to_string(one.windows) + " windows";
        EXPECT_EQ(requests, one.quitRequests) << label;
        EXPECT_EQ(closes, one.closeRequests) << label;
        EXPECT_EQ(monitors, one.monitors) << label;
        EXPECT_EQ(asked, requests ? "org.example.Editor" : "") << label;
    }
}

// Without a bus action the windows are asked directly, and only those of the application's own
// processes of this user.
TEST(ApplicationQuit, ClosesOnlyTheWindowsOfTheApplicationsProcesses)
{
    FakeApplications source;
    source.apps = { desktopApp("org.example.Editor", "Editor") };
    const auto self = static_cast<std::int64_t>(::getpid());
    // Pids 0 and -1 are mapped to the editor on purpose: their refusal must come from the pid
    // itself, not from a missing entry.
    source.byPid = { { self, desktopApp("org.example.Editor", "Editor") },
        { self + 1, desktopApp("org.example.Other", "Other") }, { 0, desktopApp("org.example.Editor", "Editor") },
        { -1, desktopApp("org.example.Editor", "Editor") } };
    const AnotherUsersProcess stranger;
    if (stranger.pid() > 0)
        source.byPid.emplace(stranger.pid(), desktopApp("org.example.Editor", "Editor"));
    std::map<std::int64_t, bool> owned;
    int monitors = 0;
    // A null quit request stands for a desktop without a bus action, so ask() goes straight to the
    // windows.
    const ApplicationQuit::Desktop desktop { nullptr,
        [&](const std::function<bool(std::int64_t)>& belongs) {
            // The filter is tried while ask() is still running. Without a foreign process
            // stranger.pid() is -1, which just repeats the entry before it.
            for (const auto pid : { self, self + 1, std::int64_t { 0 }, std::int64_t { -1 }, stranger.pid() })
                owned[pid] = belongs(pid);
            return std::size_t { 1 };
        },
        [&] { ++monitors; } };
    ApplicationQuit::ask(source, "Editor", desktop);
    EXPECT_EQ(monitors, 0);
    EXPECT_TRUE(owned[self]) << "this process runs as the application";
    EXPECT_FALSE(owned[self + 1]) << "another application";
    EXPECT_FALSE(owned[0]) << "no process";
    EXPECT_FALSE(owned[-1]) << "no process";
    if (stranger.pid() > 0) {
        EXPECT_FALSE(owned[stranger.pid()]) << "another user's process, whatever application it runs as";
    }
}

} // namespace
} // namespace tallyvane
