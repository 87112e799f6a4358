#include "Tallyvane/Model/LoopClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

#include <QTimer>

namespace tallyvane {

namespace {

// A single-shot QTimer; the callback holds only what it calls, so a timer dropped from inside its
// own callback is safe: the QTimer is deleted at a later turn of the event loop.
class QtLoopTimer final : public LoopTimer {
public:
    QtLoopTimer(Seconds delay, std::function<void()> fire)
        : m_timer(new QTimer)
    {
        // QTimer counts in int milliseconds; loop waits are far below the 24 days that allows.
        constexpr double kLongest = 2'000'000'000.0;
        const double milliseconds = std::isfinite(delay.count()) ? std::clamp(delay.count() * 1000, 0.0, kLongest) : 0;
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
        m_timer->start(static_cast<int>(std::ceil(milliseconds)));
    }
    ~QtLoopTimer() override
    {
        m_timer->stop();
        m_timer->deleteLater();
    }
    QtLoopTimer(const QtLoopTimer&) = delete;
    QtLoopTimer& operator=(const QtLoopTimer&) = delete;

private:
    QTimer* m_timer;
};

class SystemLoopClock final : public LoopClock {
public:
    Date now() const override { return Clock::system().now(); }

    std::unique_ptr<LoopTimer> after(Seconds delay, std::function<void()> fire) override
    {
        return std::make_unique<QtLoopTimer>(delay, std::move(fire));
    }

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
