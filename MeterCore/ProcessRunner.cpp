#include "MeterCore/ProcessRunner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <system_error>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "MeterCore/ChildReaper.h"
#include "MeterCore/ChildSpawn.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/PollWait.h"
#include "MeterCore/ProcessLifetime.h"

namespace tallyvane::ProcessRunner {

namespace {

using LifetimeClock = ProcessLifetime::Clock;
using TimePoint = LifetimeClock::time_point;

// Time-outs beyond a year (and infinity) are taken as a year.
constexpr double longestTimeout = 365.0 * 24 * 3600;
constexpr std::size_t chunkSize = 64 * 1024;

MeterError launchFailure()
{
    return MeterError::unavailable("Could not start the bundled component.");
}

LifetimeClock::duration timeoutDuration(double seconds)
{
    // NaN and negative time-outs end the run at once.
    const double bounded = seconds > 0 ? std::min(seconds, longestTimeout) : 0.0;
    return std::chrono::duration_cast<LifetimeClock::duration>(std::chrono::duration<double>(bounded));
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

// One run from launch until the tool has ended and its pipes are closed, or until it is cancelled
// (time-out, stop request, overflow): reads both pipes and watches the child, the deadline and the
// stop request.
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

    void collect(TimePoint deadline, const std::stop_token& stop)
    {
        while (!m_lifetime.cancelled() && !drained()) {
            const auto now = LifetimeClock::now();
            if (stop.stop_requested() || now >= deadline)
                m_lifetime.cancel(now);
            else
                waitAndRead(deadline, now);
        }
    }

    // The error of a cancelled run.
    MeterError cancellation() const
    {
        return m_overflowed ? MeterError::invalid("component output size") : MeterError::timeout();
    }

    Completed result(std::optional<int> status)
    {
        if (!status)
            throw MeterError::unavailable("Component ended without an exit status.");
        // A tool ended by a signal of its own reports the signal's number as its code.
        return { std::move(m_collected), WIFSIGNALED(*status) ? WTERMSIG(*status) : WEXITSTATUS(*status),
            std::move(m_errorTail) };
    }

private:
    bool drained() const { return m_exited && m_output.get() < 0 && m_errors.get() < 0; }

    void waitAndRead(TimePoint deadline, TimePoint now)
    {
        std::array<pollfd, 4> watched { {
            { m_output.get(), POLLIN, 0 },
            { m_errors.get(), POLLIN, 0 },
            { m_exited ? -1 : m_lifetime.exitDescriptor(), POLLIN, 0 },
            { m_wake.get(), POLLIN, 0 },
        } };
        if (::poll(watched.data(), watched.size(), PollWait::timeout(deadline, now)) < 0) {
            if (errno == EINTR)
                return;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (watched[0].revents != 0)
            take(readAvailable(m_output, m_buffer));
        if (watched[1].revents != 0)
            keepErrors(readAvailable(m_errors, m_buffer));
        if (watched[2].revents != 0)
            m_exited = true;
        if (watched[3].revents != 0)
            consume(m_wake.get());
    }

    // Exactly limit bytes are accepted; the first chunk past it ends the run.
    void take(std::size_t count)
    {
        if (count <= m_limit - m_collected.size()) {
            m_collected.append(m_buffer.data(), count);
            return;
        }
        m_overflowed = true;
        m_collected = {};
        m_lifetime.cancel(LifetimeClock::now());
    }

    void keepErrors(std::size_t count)
    {
        m_errorTail.append(m_buffer.data(), count);
        if (m_errorTail.size() > kErrorTailBytes)
            m_errorTail.erase(0, m_errorTail.size() - kErrorTailBytes);
    }

    ProcessLifetime& m_lifetime;
    FileDescriptor& m_output;
    FileDescriptor& m_errors;
    const FileDescriptor& m_wake;
    const std::size_t m_limit;
    std::string m_collected;
    std::string m_errorTail;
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
    auto lifetime = std::make_unique<ProcessLifetime>(
        ChildSpawn::spawn(executable, arguments, environment, cwd, nullptr, output, errors));
    if (lifetime->exitDescriptor() < 0)
        throw launchFailure();
    const auto deadline = LifetimeClock::now() + timeoutDuration(timeoutSeconds);
    output.writing.reset();
    errors.writing.reset();
    Collection collection(*lifetime, output, errors, wake, limit);
    collection.collect(deadline, stop);
    if (lifetime->cancelled()) {
        // The group has its SIGTERM; the SIGKILL that may follow is not waited for here.
        ChildReaper::adopt(std::move(lifetime));
        throw collection.cancellation();
    }
    return collection.result(lifetime->reap());
}

std::string lastErrorLine(std::string_view errors)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!errors.empty()) {
        while (!errors.empty() && blank(errors.back()))
            errors.remove_suffix(1);
        const auto start = errors.find_last_of('\n');
        auto line = start == std::string_view::npos ? errors : errors.substr(start + 1);
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        if (!line.empty())
            return std::string(line);
        errors = start == std::string_view::npos ? std::string_view() : errors.substr(0, start);
    }
    return {};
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
