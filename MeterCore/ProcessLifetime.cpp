#include "MeterCore/ProcessLifetime.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Text.h"

namespace tallyvane {

namespace {

// Through syscall(): the C library's own wrapper of this release is not declared for C++.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

std::optional<pid_t> parsePid(std::string_view text)
{
    return Text::integer<pid_t>(text);
}

// Whether /proc/<pid>/stat describes a process that has not died yet and belongs to `group`.
// The line is "pid (name) state ppid pgrp ..."; the name may hold spaces and parentheses.
bool isLiveMember(std::string_view stat, pid_t group)
{
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos || close + 2 >= stat.size())
        return false;
    stat.remove_prefix(close + 2);
    const char state = stat.front();
    if (state == 'Z' || state == 'X')
        return false;
    for (int field = 0; field < 2; ++field) {
        const auto space = stat.find(' ');
        if (space == std::string_view::npos)
            return false;
        stat.remove_prefix(space + 1);
    }
    return parsePid(stat.substr(0, stat.find(' '))) == group;
}

} // namespace

ProcessLifetime::ProcessLifetime(pid_t child)
    : m_child(child)
    , m_pidfd(pidfdOpen(child))
{
}

ProcessLifetime::~ProcessLifetime()
{
    if (m_reaped)
        return;
    signalGroup(SIGKILL);
    reap();
}

bool ProcessLifetime::exited() const
{
    pollfd exit { m_pidfd.get(), POLLIN, 0 };
    return m_reaped || (m_pidfd.get() >= 0 && ::poll(&exit, 1, 0) > 0 && exit.revents != 0);
}

void ProcessLifetime::cancel(Clock::time_point now)
{
    if (m_cancelledAt)
        return;
    m_cancelledAt = now;
    signalGroup(SIGTERM);
    // A stopped member would hold the SIGTERM pending until someone continued it.
    signalGroup(SIGCONT);
}

std::optional<ProcessLifetime::Clock::time_point> ProcessLifetime::killDue() const
{
    if (!m_cancelledAt || m_killedAt)
        return std::nullopt;
    return *m_cancelledAt + killDelay;
}

void ProcessLifetime::killWhenDue(Clock::time_point now)
{
    const auto due = killDue();
    if (!due || now < *due)
        return;
    m_killedAt = now;
    signalGroup(SIGKILL);
}

bool ProcessLifetime::othersAlive() const
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entry("/proc", error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const auto pid = parsePid(entry->path().filename().native());
        if (!pid || *pid == m_child)
            continue;
        // A process that vanished meanwhile has no stat to read, and is no member any more.
        const auto stat = AppFiles::readBytes(entry->path() / "stat", 4096);
        if (stat && isLiveMember(*stat, m_child))
            return true;
    }
    return false;
}

std::optional<int> ProcessLifetime::reap()
{
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(m_child, &status, 0)) < 0 && errno == EINTR) { }
    m_reaped = true;
    return result == m_child ? std::optional(status) : std::nullopt;
}

void ProcessLifetime::signalGroup(int signal) const
{
    if (!m_reaped)
        ::kill(-m_child, signal);
}

} // namespace tallyvane
