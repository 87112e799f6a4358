#pragma once

#include <chrono>
#include <optional>

#include <sys/types.h>

#include "MeterCore/FileDescriptor.h"

namespace tallyvane {

// The one tool of a ProcessRunner run, leader of its own process group; private to the runner.
//
// The child stays unreaped until reap(). While it is unreaped neither its pid nor its group id
// (the same number) can be given to another process, so signalling the group never reaches a
// stranger. After reap() no signal is sent any more.
class ProcessLifetime {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration killDelay = std::chrono::seconds(2);

    // Takes over a child that was just spawned as leader of its own group.
    explicit ProcessLifetime(pid_t child);
    // Left before reap() (a launch that could not be watched, an exception): kills the group and
    // reaps the child, so nothing outlives the run.
    ~ProcessLifetime();
    ProcessLifetime(const ProcessLifetime&) = delete;
    ProcessLifetime& operator=(const ProcessLifetime&) = delete;

    // The child's pidfd, readable once it has exited; negative when none could be opened.
    int exitDescriptor() const { return m_pidfd.get(); }
    // Whether the child has exited (it may not have been reaped yet).
    bool exited() const;

    // The first call sends SIGTERM to the group and schedules SIGKILL killDelay later; further
    // calls change nothing.
    void cancel(Clock::time_point now);
    bool cancelled() const { return m_cancelledAt.has_value(); }
    // When the scheduled SIGKILL is due: none before cancel() and once it was sent.
    std::optional<Clock::time_point> killDue() const;
    // Sends the scheduled SIGKILL when it is due.
    void killWhenDue(Clock::time_point now);
    std::optional<Clock::time_point> killedAt() const { return m_killedAt; }

    // Whether a member of the group other than the child is still alive (read from /proc).
    bool othersAlive() const;

    // Waits for the child and returns its wait status; none when it was reaped elsewhere.
    std::optional<int> reap();

private:
    void signalGroup(int signal) const;

    pid_t m_child;
    FileDescriptor m_pidfd;
    bool m_reaped = false;
    std::optional<Clock::time_point> m_cancelledAt;
    std::optional<Clock::time_point> m_killedAt;
};

} // namespace tallyvane
