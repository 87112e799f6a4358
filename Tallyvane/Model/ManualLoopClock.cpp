#include "Tallyvane/Model/ManualLoopClock.h"

#include <algorithm>
#include <cmath>

namespace tallyvane {

// Removes its entry when dropped; the clock may be gone by then.
class ManualLoopClock::Timer final : public LoopTimer {
public:
    Timer(std::weak_ptr<Timers> timers, Key key)
        : m_timers(std::move(timers))
        , m_key(key)
    {
    }
    ~Timer() override
    {
        if (auto timers = m_timers.lock())
            timers->pending.erase(m_key);
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    std::weak_ptr<Timers> m_timers;
    Key m_key;
};

ManualLoopClock::ManualLoopClock(Date start)
    : m_now(start)
{
}

Date ManualLoopClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::unique_ptr<LoopTimer> ManualLoopClock::after(Seconds delay, std::function<void()> fire)
{
    const Seconds wait = std::isfinite(delay.count()) ? std::max(delay, Seconds(0)) : Seconds(0);
    const Key key { now() + wait, m_timers->next++ };
    m_timers->pending.emplace(key, std::move(fire));
    return std::make_unique<Timer>(m_timers, key);
}

std::int64_t ManualLoopClock::spread(std::int64_t low, std::int64_t high)
{
    if (high <= low)
        return low;
    return low + std::clamp<std::int64_t>(m_spread, 0, high - low);
}

void ManualLoopClock::advance(Seconds by)
{
    const Date target = now() + by;
    // Looked up afresh after every call: a callback may set or drop timers.
    while (!m_timers->pending.empty() && m_timers->pending.begin()->first.first <= target) {
        auto entry = m_timers->pending.extract(m_timers->pending.begin());
        {
            std::lock_guard lock(m_mutex);
            m_now = std::max(m_now, entry.key().first);
        }
        entry.mapped()();
    }
    std::lock_guard lock(m_mutex);
    m_now = std::max(m_now, target);
}

std::size_t ManualLoopClock::pendingTimers() const
{
    return m_timers->pending.size();
}

} // namespace tallyvane
