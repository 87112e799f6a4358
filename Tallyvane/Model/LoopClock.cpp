#include "Tallyvane/Model/LoopClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>

#include <sys/timerfd.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimerEvent>

#include "Platform/Qt/WakeLog.h"
#include "Tallyvane/Model/WakeAlignment.h"

namespace tallyvane {

namespace {

// Runs the program's loop timers as timer ids of one object: a wait costs no QObject of its own,
// and a timer that fired or was dropped is gone at once, with no deletion left for a later turn
// of the event loop. Made on the main thread at the first wait; left to the end of the program,
// since timers cannot be unregistered once the application is gone.
class TimerHost final : public QObject {
public:
    static TimerHost& shared()
    {
        static auto* host = [] {
            auto* made = new TimerHost;
            made->setObjectName(QStringLiteral("loop waits")); // as a stall report names it
            return made;
        }();
        return *host;
    }

    // The timer's handle: its id, and a serial, since Qt hands a freed id out again at once.
    struct Handle {
        int id = 0;
        std::uint64_t serial = 0;
    };

    Handle start(Seconds delay, std::function<void()> fire)
    {
        // QTimer counts in int milliseconds; loop waits are far below the 24 days that allows.
        constexpr double kLongest = 2'000'000'000.0;
        const double milliseconds = std::isfinite(delay.count()) ? std::clamp(delay.count() * 1000, 0.0, kLongest) : 0;
        // A coarse timer aimed at a whole second fires on exactly that second: Qt rounds it there,
        // so every wait aligned to it shares one wake-up.
        const auto aligned = WakeAlignment::delay(delay, std::chrono::steady_clock::now().time_since_epoch());
        const int id = aligned ? startTimer(aligned->count(), Qt::CoarseTimer)
                               : startTimer(static_cast<int>(std::ceil(milliseconds)), Qt::PreciseTimer);
        if (id == 0)
            return {};
        const Handle handle { id, ++m_serial };
        m_pending.insert_or_assign(id, Pending { handle.serial, std::move(fire), delay.count() });
        return handle;
    }

    void cancel(Handle handle)
    {
        const auto found = m_pending.find(handle.id);
        if (found == m_pending.end() || found->second.serial != handle.serial)
            return;
        m_pending.erase(found);
        killTimer(handle.id);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const auto found = m_pending.find(event->timerId());
        if (found == m_pending.end())
            return;
        auto fire = std::move(found->second.fire);
        if (WakeLog::recording())
            WakeLog::note(QStringLiteral("loop wait of %1 s").arg(found->second.delay));
        m_pending.erase(found);
        killTimer(event->timerId());
        fire();
    }

private:
    struct Pending {
        std::uint64_t serial = 0;
        std::function<void()> fire;
        double delay = 0;
    };
    std::unordered_map<int, Pending> m_pending;
    std::uint64_t m_serial = 0;
};

class QtLoopTimer final : public LoopTimer {
public:
    QtLoopTimer(Seconds delay, std::function<void()> fire)
        : m_handle(TimerHost::shared().start(delay, std::move(fire)))
    {
    }
    ~QtLoopTimer() override { TimerHost::shared().cancel(m_handle); }
    QtLoopTimer(const QtLoopTimer&) = delete;
    QtLoopTimer& operator=(const QtLoopTimer&) = delete;

private:
    TimerHost::Handle m_handle;
};

// A timerfd on CLOCK_BOOTTIME, read through a socket notifier: Qt's timers run on the monotonic
// clock, which stands still while the machine sleeps.
class BootClockTimer final : public LoopTimer {
public:
    BootClockTimer(Seconds delay, std::function<void()> fire)
        : m_fd(timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        const double seconds = std::isfinite(delay.count()) ? std::clamp(delay.count(), 0.0, 1e9) : 0.0;
        // An all-zero value disarms the timer; a wait of nothing fires after a nanosecond.
        const auto nanoseconds = std::max<long long>(1, std::llround(seconds * 1e9));
        itimerspec due {};
        due.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        due.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        if (m_fd < 0 || timerfd_settime(m_fd, 0, &due, nullptr) != 0) {
            // No timerfd (a sandbox may forbid it): the monotonic wait is the nearest there is.
            m_fallback = std::make_unique<QtLoopTimer>(delay, std::move(fire));
            return;
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this, fire = std::move(fire)] {
            std::uint64_t expirations = 0;
            if (read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
                return; // woken without an expiry (the clock was set): keep waiting
            m_notifier->setEnabled(false);
            auto call = fire; // the call may drop this timer
            call();
        });
    }
    ~BootClockTimer() override
    {
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifier->deleteLater(); // it may be the sender whose signal is being handled
        }
        if (m_fd >= 0)
            close(m_fd);
    }
    BootClockTimer(const BootClockTimer&) = delete;
    BootClockTimer& operator=(const BootClockTimer&) = delete;

private:
    int m_fd;
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<QtLoopTimer> m_fallback;
};

class SystemLoopPauser final : public LoopPauser {
public:
    bool pause(Seconds delay, std::stop_token stop) override
    {
        return waitUntil(std::chrono::steady_clock::now()
                + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::isfinite(delay.count()) ? std::max(delay.count(), 0.0) : 0.0)),
            std::move(stop));
    }

    double time() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    bool pauseUntil(double when, std::stop_token stop) override
    {
        return waitUntil(
            std::chrono::steady_clock::time_point(std::chrono::ceil<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(std::isfinite(when) ? when : std::numeric_limits<double>::max() / 2))),
            std::move(stop));
    }

private:
    bool waitUntil(std::chrono::steady_clock::time_point until, std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        m_woken.wait_until(lock, stop, until, [] { return false; });
        return !stop.stop_requested();
    }

    std::mutex m_mutex;
    std::condition_variable_any m_woken;
};

class SystemLoopClock final : public LoopClock {
public:
    Date now() const override { return Clock::system().now(); }

    std::unique_ptr<LoopTimer> after(Seconds delay, std::function<void()> fire) override
    {
        return std::make_unique<QtLoopTimer>(delay, std::move(fire));
    }

    std::unique_ptr<LoopTimer> afterCountingSuspend(Seconds delay, std::function<void()> fire) override
    {
        return std::make_unique<BootClockTimer>(delay, std::move(fire));
    }

    std::unique_ptr<LoopPauser> pauser() override { return std::make_unique<SystemLoopPauser>(); }

    std::int64_t spread(std::int64_t low, std::int64_t high) override
    {
        if (high <= low)
            return low;
        std::lock_guard lock(m_mutex);
        return std::uniform_int_distribution<std::int64_t>(low, high)(m_random);
    }

private:
    std::mutex m_mutex;
    std::mt19937_64 m_random { std::random_device {}() };
};

} // namespace

LoopClock& LoopClock::system()
{
    static SystemLoopClock clock;
    return clock;
}

} // namespace tallyvane
