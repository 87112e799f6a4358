#include "MeterCore/ProcessRunner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <span>
#include <system_error>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "MeterCore/ChildSpawn.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/PollWait.h"
#include "MeterCore/ProcessLifetime.h"

namespace tallyvane::ProcessRunner {

namespace {

using Clock = ProcessLifetime::Clock;
using TimePoint = Clock::time_point;

// After the SIGKILL, how long the killed members get to let go of the pipes. Once that is over and
// no member is alive, whoever still holds them has left the group and cannot be signalled: the
// run stops reading and leaves it behind.
constexpr auto releaseGrace = std::chrono::milliseconds(500);
// How often a cancelled run looks for group members that are still alive.
constexpr auto memberCheckInterval = std::chrono::milliseconds(20);
// Time-outs beyond a year (and infinity) are taken as a year.
constexpr double longestTimeout = 365.0 * 24 * 3600;
constexpr std::size_t chunkSize = 64 * 1024;

MeterError launchFailure()
{
    return MeterError::unavailable("Could not start the bundled component.");
}

Clock::duration timeoutDuration(double seconds)
{
    // NaN and negative time-outs end the run at once.
    const double bounded = seconds > 0 ? std::min(seconds, longestTimeout) : 0.0;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

// Reads what waits in a non-blocking pipe and returns the byte count. End of file and read errors
// close the pipe.
std::size_t readAvailable(FileDescriptor& pipe, std::span<char> buffer)
{
    const ssize_t got = ::read(pipe.get(), buffer.data(), buffer.size());
    if (got > 0)
        return std::size_t(got);
    if (got == 0 || (errno != EAGAIN && errno != EINTR))
        pipe.reset();
    return 0;
}

void notify(int eventDescriptor)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(eventDescriptor, &one, sizeof one);
}

void consume(int eventDescriptor)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(eventDescriptor, &count, sizeof count);
}

// One run from launch to reaping: reads both pipes, watches the child, the deadline and the stop
// request, and turns the end into the output or one error.
class Collection {
public:
    Collection(ProcessLifetime& lifetime, ChildSpawn::Pipe& output, ChildSpawn::Pipe& errors,
        const FileDescriptor& wake, std::size_t limit)
        : m_lifetime(lifetime)
        , m_output(output.reading)
        , m_errors(errors.reading)
        , m_wake(wake)
        , m_limit(limit)
    {
    }

    Completed finish(TimePoint deadline, const std::stop_token& stop)
    {
        while (!done()) {
            const auto now = Clock::now();
            if (!m_lifetime.cancelled() && (stop.stop_requested() || now >= deadline))
                m_lifetime.cancel(now);
            m_lifetime.killWhenDue(now);
            if (releaseOverdue(now)) {
                m_output.reset();
                m_errors.reset();
                continue;
            }
            waitAndRead(nextDue(deadline, now), now);
        }
        return result(m_lifetime.reap());
    }

private:
    bool drained() const { return m_exited && m_output.get() < 0 && m_errors.get() < 0; }

    // A cancelled run also waits for group members that outlive the tool, until they are killed.
    bool done() const
    {
        return drained() && (!m_lifetime.cancelled() || m_lifetime.killedAt() || !m_lifetime.othersAlive());
    }

    bool releaseOverdue(TimePoint now) const
    {
        const auto killedAt = m_lifetime.killedAt();
        return m_exited && killedAt && now >= *killedAt + releaseGrace && !m_lifetime.othersAlive();
    }

    std::optional<TimePoint> nextDue(TimePoint deadline, TimePoint now) const
    {
        auto due = m_lifetime.cancelled() ? m_lifetime.killDue() : deadline;
        if (drained())
            due = PollWait::earliest(due, now + memberCheckInterval);
        if (const auto killedAt = m_lifetime.killedAt(); killedAt && m_exited)
            due = PollWait::earliest(due, std::max(*killedAt + releaseGrace, now + memberCheckInterval));
        return due;
    }

    void waitAndRead(std::optional<TimePoint> due, TimePoint now)
    {
        std::array<pollfd, 4> watched { {
            { m_output.get(), POLLIN, 0 },
            { m_errors.get(), POLLIN, 0 },
            { m_exited ? -1 : m_lifetime.exitDescriptor(), POLLIN, 0 },
            { m_lifetime.cancelled() ? -1 : m_wake.get(), POLLIN, 0 },
        } };
        if (::poll(watched.data(), watched.size(), PollWait::timeout(due, now)) < 0) {
            if (errno == EINTR)
                return;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (watched[0].revents != 0)
            take(readAvailable(m_output, m_buffer));
        if (watched[1].revents != 0)
            readAvailable(m_errors, m_buffer);
        if (watched[2].revents != 0)
            m_exited = true;
        if (watched[3].revents != 0)
            consume(m_wake.get());
    }

    // Exactly limit bytes are accepted; the first chunk past it ends the run. Reading goes on
    // until the pipe closes, so the tool never blocks on a full pipe while it is being stopped.
    void take(std::size_t count)
    {
        if (m_overflowed)
            return;
        if (count <= m_limit - m_collected.size()) {
            m_collected.append(m_buffer.data(), count);
            return;
        }
        m_overflowed = true;
        m_collected = {};
        m_lifetime.cancel(Clock::now());
    }

    Completed result(std::optional<int> status)
    {
        if (m_overflowed)
            throw MeterError::invalid("component output size");
        if (m_lifetime.cancelled())
            throw MeterError::timeout();
        if (!status)
            throw MeterError::unavailable("Component ended without an exit status.");
        // A tool ended by a signal of its own reports the signal's number as its code.
        return { std::move(m_collected), WIFSIGNALED(*status) ? WTERMSIG(*status) : WEXITSTATUS(*status) };
    }

    ProcessLifetime& m_lifetime;
    FileDescriptor& m_output;
    FileDescriptor& m_errors;
    const FileDescriptor& m_wake;
    const std::size_t m_limit;
    std::string m_collected;
    bool m_overflowed = false;
    bool m_exited = false;
    std::array<char, chunkSize> m_buffer;
};

} // namespace

Completed runToEnd(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, double timeoutSeconds, std::size_t limit, std::stop_token stop)
{
    if (stop.stop_requested())
        throw Cancelled();
    auto output = ChildSpawn::makePipe(ChildSpawn::KeptEnd::reading);
    auto errors = ChildSpawn::makePipe(ChildSpawn::KeptEnd::reading);
    const FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.get() < 0)
        throw launchFailure();
    const std::stop_callback onStop(stop, [descriptor = wake.get()] { notify(descriptor); });

    // A stop request that arrives from here on is seen by the first pass of the collection.
    ProcessLifetime lifetime(ChildSpawn::spawn(executable, arguments, environment, cwd, nullptr, output, errors));
    if (lifetime.exitDescriptor() < 0)
        throw launchFailure();
    const auto deadline = Clock::now() + timeoutDuration(timeoutSeconds);
    output.writing.reset();
    errors.writing.reset();
    return Collection(lifetime, output, errors, wake, limit).finish(deadline, stop);
}

std::string run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, double timeoutSeconds, std::size_t limit, std::stop_token stop)
{
    auto completed = runToEnd(executable, arguments, environment, cwd, timeoutSeconds, limit, stop);
    if (completed.status != 0)
        throw MeterError::unavailable(fmt::format("Component exited with code {}.", completed.status));
    return std::move(completed.output);
}

} // namespace tallyvane::ProcessRunner
