#include "Tallyvane/Model/LoopClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>

#include <QTimer>

#include "Tallyvane/Model/WakeAlignment.h"

namespace tallyvane {

namespace {

// A single-shot QTimer; the callback holds only what it calls. A timer dropped from inside its own
// callback is deleted at a later turn of the event loop, any other at once: at exit no turn comes.
class QtLoopTimer final : public LoopTimer {
public:
    QtLoopTimer(Seconds delay, std::function<void()> fire)
        : m_timer(new QTimer)
        , m_firing(std::make_shared<bool>(false))
    {
        // QTimer counts in int milliseconds; loop waits are far below the 24 days that allows.
        constexpr double kLongest = 2'000'000'000.0;
        const double milliseconds = std::isfinite(delay.count()) ? std::clamp(delay.count() * 1000, 0.0, kLongest) : 0;
        // A coarse timer aimed at a whole second fires on exactly that second: Qt rounds it there,
        // so every wait aligned to it shares one wake-up.
        const auto aligned = WakeAlignment::delay(delay, std::chrono::steady_clock::now().time_since_epoch());
        m_timer->setSingleShot(true);
        m_timer->setTimerType(aligned ? Qt::CoarseTimer : Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [fire = std::move(fire), firing = m_firing] {
            *firing = true;
            fire();
            *firing = false;
        });
        m_timer->start(aligned ? static_cast<int>(aligned->count()) : static_cast<int>(std::ceil(milliseconds)));
    }
    ~QtLoopTimer() override
    {
        m_timer->stop();
        if (*m_firing)
            m_timer->deleteLater();
        else
            delete m_timer;
    }
    QtLoopTimer(const QtLoopTimer&) = delete;
    QtLoopTimer& operator=(const QtLoopTimer&) = delete;

private:
    QTimer* m_timer;
    std::shared_ptr<bool> m_firing;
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
