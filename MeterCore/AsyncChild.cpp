/*
 * Runs a tool as a child process and passes its output to handlers from a thread of its own. The
 * constructor makes the pipes, spawns the child and starts that thread, which polls both output
 * pipes, the exit descriptor and a wake event. Callers write input directly under a mutex, while
 * terminate and the destructor set flags and wake the reader, which alone acts on the
 * ProcessLifetime from then on. The exited handler comes last, after the output is drained and the
 * child reaped.
 */
#include "MeterCore/AsyncChild.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <mutex>
#include <system_error>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "MeterCore/ChildReaper.h"
#include "MeterCore/ChildSpawn.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/PollWait.h"
#include "MeterCore/ProcessLifetime.h"
#include "MeterCore/ThreadName.h"

namespace tallyvane {

namespace {

using LifetimeClock = ProcessLifetime::Clock;
using TimePoint = LifetimeClock::time_point;

// How long output that the tool wrote just before it ended may still arrive.
constexpr auto drainGrace = std::chrono::milliseconds(100);
// How often a terminated run looks for group members that outlive the tool.
constexpr auto memberCheckInterval = std::chrono::milliseconds(20);
// How long a write waits for a tool that reads nothing while the pipe is full.
constexpr auto writeStall = std::chrono::seconds(5);
constexpr std::size_t chunkSize = 64 * 1024;

void notify(int eventDescriptor)
{
    // Adds to the eventfd counter, which makes it readable. The result can be ignored: a full
    // counter is readable already, so the reader wakes anyway.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(eventDescriptor, &one, sizeof one);
}

// Writes with SIGPIPE blocked in this thread, so a tool that closed its input makes the write fail
// with EPIPE instead of ending this process. A SIGPIPE raised meanwhile is taken back before the
// mask is restored.
ssize_t writeWithoutSigpipe(int descriptor, const char* bytes, std::size_t count)
{
    sigset_t pipeSignal;
    sigset_t previous;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(descriptor, bytes, count);
    const int writeError = errno;
    // If the caller had SIGPIPE blocked already, a pending one is left alone, as it may not stem
    // from this write.
    if (written < 0 && writeError == EPIPE && !::sigismember(&previous, SIGPIPE)) {
        const timespec none {};
        while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) { }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

} // namespace

// Held by the owner and by the reader thread through a shared_ptr, so it outlives an AsyncChild
// destroyed inside a handler. inputMutex guards input; once the reader runs, it alone uses
// lifetime, output and errors.
struct AsyncChild::State {
    explicit State(Handlers given)
        : handlers(std::move(given))
    {
    }

    Handlers handlers;
    pid_t pid = -1;
    std::unique_ptr<ProcessLifetime> lifetime;
    std::mutex inputMutex;
    FileDescriptor input;
    FileDescriptor output;
    FileDescriptor errors;
    FileDescriptor wake;
    std::atomic<bool> ended = false;
    std::atomic<bool> terminateRequested = false;
    // Set by the destructor: no handler is called any more, and the child goes to ChildReaper.
    std::atomic<bool> abandoned = false;
};

AsyncChild::AsyncChild(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, Handlers handlers)
    : m_state(std::make_shared<State>(std::move(handlers)))
{
    auto input = ChildSpawn::makePipe(ChildSpawn::KeptEnd::writing);
    auto output = ChildSpawn::makePipe(ChildSpawn::KeptEnd::reading);
    auto errors = ChildSpawn::makePipe(ChildSpawn::KeptEnd::reading);
    State& state = *m_state;
    // Made before the spawn, so a failure here leaves no child behind.
    state.wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (state.wake.get() < 0)
        throw MeterError::unavailable("Could not start the bundled component.");
    state.pid = ChildSpawn::spawn(executable, arguments, environment, cwd, &input, output, errors);
    state.lifetime = std::make_unique<ProcessLifetime>(state.pid);
    if (state.lifetime->exitDescriptor() < 0)
        throw MeterError::unavailable("Could not start the bundled component.");
    state.input.reset(input.writing.release());
    state.output.reset(output.reading.release());
    state.errors.reset(errors.reading.release());
    // Started last, since the reader uses the fields set above without a lock.
    m_reader = std::thread([shared = m_state] {
        ThreadName::nameThisThread("tv-child-io");
        readUntilReaped(*shared);
    });
}

AsyncChild::~AsyncChild()
{
    // Set before the wake, so the reader finds it at the top of its loop; without the wake, poll
    // could sleep on and join would wait with it.
    m_state->abandoned = true;
    m_state->terminateRequested = true;
    notify(m_state->wake.get());
    // From one of its own handlers the reader cannot be joined: it ends once the handler returns,
    // holding the state it needs.
    if (m_reader.get_id() == std::this_thread::get_id())
        m_reader.detach();
    else
        m_reader.join();
}

pid_t AsyncChild::pid() const
{
    return m_state->pid;
}

bool AsyncChild::running() const
{
    return !m_state->ended.load();
}

void AsyncChild::write(std::string_view bytes)
{
    State& state = *m_state;
    std::lock_guard lock(state.inputMutex);
    // One deadline for the whole call, not renewed by progress, and looked at only when the pipe
    // takes nothing. An exception may come after part of the bytes went out. The mutex is held
    // throughout, so closeInput waits for a write under way.
    const auto giveUp = LifetimeClock::now() + writeStall;
    while (!bytes.empty()) {
        if (state.input.get() < 0)
            throw std::system_error(EPIPE, std::generic_category(), "tool input closed");
        const ssize_t written = writeWithoutSigpipe(state.input.get(), bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(std::size_t(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            throw std::system_error(errno, std::generic_category(), "write to tool");
        const auto now = LifetimeClock::now();
        if (now >= giveUp)
            throw std::system_error(ETIMEDOUT, std::generic_category(), "write to tool");
        pollfd writable { state.input.get(), POLLOUT, 0 };
        ::poll(&writable, 1, PollWait::timeout(giveUp, now));
    }
}

void AsyncChild::closeInput()
{
    std::lock_guard lock(m_state->inputMutex);
    m_state->input.reset();
}

void AsyncChild::terminate()
{
    if (m_state->terminateRequested.exchange(true))
        return;
    notify(m_state->wake.get());
}

void AsyncChild::readUntilReaped(State& state)
{
    std::array<char, chunkSize> buffer;
    std::optional<TimePoint> drainUntil;
    // Does one read per wakeup, so the two pipes take turns and the flags are checked between
    // rounds. The view given to a handler points into the shared buffer and is valid only during
    // the call.
    auto readInto = [&](FileDescriptor& pipe, const std::function<void(std::string_view)>& handler) {
        const ssize_t got = ::read(pipe.get(), buffer.data(), buffer.size());
        if (got > 0) {
            if (handler && !state.abandoned)
                handler(std::string_view(buffer.data(), std::size_t(got)));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            pipe.reset();
        }
    };
    ProcessLifetime& lifetime = *state.lifetime;
    for (;;) {
        if (state.abandoned) {
            state.output.reset();
            state.errors.reset();
            state.ended = true;
            ChildReaper::adopt(std::move(state.lifetime));
            return;
        }
        const auto now = LifetimeClock::now();
        if (state.terminateRequested && !lifetime.cancelled())
            lifetime.cancel(now);
        lifetime.killWhenDue(now);
        std::optional<TimePoint> due = lifetime.killDue();
        if (drainUntil) {
            // A descendant that inherited a pipe can hold it open after the tool ends, so end of
            // file is not awaited beyond 100 ms from the exit.
            const bool drained = (state.output.get() < 0 && state.errors.get() < 0) || now >= *drainUntil;
            // A terminated tool's group is waited for until its members are gone or killed.
            const bool groupDone = !lifetime.cancelled() || lifetime.killedAt() || !lifetime.othersAlive();
            if (drained && groupDone)
                break;
            due = PollWait::earliest(due, drained ? now + memberCheckInterval : *drainUntil);
        }
        // poll skips negative descriptors, so closed pipes can keep their places. The exit
        // descriptor is dropped once draining starts, or a repeated report would push drainUntil
        // another 100 ms ahead.
        std::array<pollfd, 4> watched { {
            { state.output.get(), POLLIN, 0 },
            { state.errors.get(), POLLIN, 0 },
            { drainUntil ? -1 : lifetime.exitDescriptor(), POLLIN, 0 },
            { state.wake.get(), POLLIN, 0 },
        } };
        if (::poll(watched.data(), watched.size(), PollWait::timeout(due, now)) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Tests for any event, not just POLLIN: when the writers are gone poll may report POLLHUP
        // alone, and only the read that returns 0 closes the pipe and ends the reports.
        if (watched[0].revents != 0)
            readInto(state.output, state.handlers.output);
        if (watched[1].revents != 0)
            readInto(state.errors, state.handlers.errors);
        if (watched[2].revents != 0) {
            // running() turns false here, while late output may still reach the handlers.
            state.ended = true;
            drainUntil = LifetimeClock::now() + drainGrace;
        }
        if (watched[3].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(state.wake.get(), &count, sizeof count);
        }
    }
    state.output.reset();
    state.errors.reset();
    const auto status = lifetime.reap();
    state.ended = true;
    if (!state.handlers.exited || state.abandoned)
        return;
    // Gives the signal number or the exit code, so signal 9 and exit code 9 both arrive as 9; -1
    // means there was no status.
    if (!status)
        state.handlers.exited(-1);
    else
        state.handlers.exited(WIFSIGNALED(*status) ? WTERMSIG(*status) : WEXITSTATUS(*status));
}

} // namespace tallyvane
