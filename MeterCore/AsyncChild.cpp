#include "MeterCore/AsyncChild.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "MeterCore/ChildSpawn.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/PollWait.h"
#include "MeterCore/ProcessLifetime.h"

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
    if (written < 0 && writeError == EPIPE && !::sigismember(&previous, SIGPIPE)) {
        const timespec none {};
        while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) { }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

} // namespace

AsyncChild::AsyncChild(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, Handlers handlers)
    : m_handlers(std::move(handlers))
{
    auto input = ChildSpawn::makePipe(ChildSpawn::KeptEnd::writing);
    auto output = ChildSpawn::makePipe(ChildSpawn::KeptEnd::reading);
    auto errors = ChildSpawn::makePipe(ChildSpawn::KeptEnd::reading);
    m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (m_wake.get() < 0)
        throw MeterError::unavailable("Could not start the bundled component.");
    m_pid = ChildSpawn::spawn(executable, arguments, environment, cwd, &input, output, errors);
    m_lifetime = std::make_unique<ProcessLifetime>(m_pid);
    if (m_lifetime->exitDescriptor() < 0)
        throw MeterError::unavailable("Could not start the bundled component.");
    m_input.reset(input.writing.release());
    m_output.reset(output.reading.release());
    m_errors.reset(errors.reading.release());
    m_reader = std::thread([this] { readUntilReaped(); });
}

AsyncChild::~AsyncChild()
{
    terminate();
    m_reader.join();
}

void AsyncChild::write(std::string_view bytes)
{
    std::lock_guard lock(m_inputMutex);
    const auto giveUp = LifetimeClock::now() + writeStall;
    while (!bytes.empty()) {
        if (m_input.get() < 0)
            throw std::system_error(EPIPE, std::generic_category(), "tool input closed");
        const ssize_t written = writeWithoutSigpipe(m_input.get(), bytes.data(), bytes.size());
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
        pollfd writable { m_input.get(), POLLOUT, 0 };
        ::poll(&writable, 1, PollWait::timeout(giveUp, now));
    }
}

void AsyncChild::closeInput()
{
    std::lock_guard lock(m_inputMutex);
    m_input.reset();
}

void AsyncChild::terminate()
{
    if (m_terminateRequested.exchange(true))
        return;
    notify(m_wake.get());
}

void AsyncChild::readUntilReaped()
{
    std::array<char, chunkSize> buffer;
    std::optional<TimePoint> drainUntil;
    auto readInto = [&buffer](FileDescriptor& pipe, const std::function<void(std::string_view)>& handler) {
        const ssize_t got = ::read(pipe.get(), buffer.data(), buffer.size());
        if (got > 0) {
            if (handler)
                handler(std::string_view(buffer.data(), std::size_t(got)));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            pipe.reset();
        }
    };
    for (;;) {
        const auto now = LifetimeClock::now();
        if (m_terminateRequested && !m_lifetime->cancelled())
            m_lifetime->cancel(now);
        m_lifetime->killWhenDue(now);
        std::optional<TimePoint> due = m_lifetime->killDue();
        if (drainUntil) {
            const bool drained = (m_output.get() < 0 && m_errors.get() < 0) || now >= *drainUntil;
            // A terminated tool's group is waited for until its members are gone or killed.
            const bool groupDone = !m_lifetime->cancelled() || m_lifetime->killedAt() || !m_lifetime->othersAlive();
            if (drained && groupDone)
                break;
            due = PollWait::earliest(due, drained ? now + memberCheckInterval : *drainUntil);
        }
        std::array<pollfd, 4> watched { {
            { m_output.get(), POLLIN, 0 },
            { m_errors.get(), POLLIN, 0 },
            { drainUntil ? -1 : m_lifetime->exitDescriptor(), POLLIN, 0 },
            { m_wake.get(), POLLIN, 0 },
        } };
        if (::poll(watched.data(), watched.size(), PollWait::timeout(due, now)) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[0].revents != 0)
            readInto(m_output, m_handlers.output);
        if (watched[1].revents != 0)
            readInto(m_errors, m_handlers.errors);
        if (watched[2].revents != 0) {
            m_ended = true;
            drainUntil = LifetimeClock::now() + drainGrace;
        }
        if (watched[3].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(m_wake.get(), &count, sizeof count);
        }
    }
    m_output.reset();
    m_errors.reset();
    const auto status = m_lifetime->reap();
    m_ended = true;
    if (!m_handlers.exited)
        return;
    if (!status)
        m_handlers.exited(-1);
    else
        m_handlers.exited(WIFSIGNALED(*status) ? WTERMSIG(*status) : WEXITSTATUS(*status));
}

} // namespace tallyvane
