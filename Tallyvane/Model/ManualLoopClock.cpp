/*
 * Simulates time by stepping from one due time to the next inside advance(). Timers sit in a map
 * ordered by due time and fire on the advancing thread; pausers are other threads blocked on a
 * condition variable until the simulated time reaches theirs. A pauser's entry holds its due time
 * while it waits and is empty while its thread runs, which is how advance() knows when it may take
 * the next step. The mutex guards the time and these entries, but not the timers, which stay with
 * one thread.
 */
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
        // After firing, the entry is already out of the map and this erases nothing; sequence
        // numbers are not reused, so no other timer can match.
        if (auto timers = m_timers.lock())
            timers->pending.erase(m_key);
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    std::weak_ptr<Timers> m_timers;
    Key m_key;
};

class ManualLoopClock::Pauser final : public LoopPauser {
public:
    Pauser(ManualLoopClock& clock, std::uint64_t id)
        : m_clock(clock)
        , m_id(id)
    {
    }
    ~Pauser() override
    {
        std::lock_guard lock(m_clock.m_mutex);
        m_clock.m_pausers.erase(m_id);
        m_clock.m_pauses.notify_all();
    }
    Pauser(const Pauser&) = delete;
    Pauser& operator=(const Pauser&) = delete;

    bool pause(Seconds delay, std::stop_token stop) override
    {
        std::unique_lock lock(m_clock.m_mutex);
        return waitUntil(lock,
            m_clock.m_now + (std::isfinite(delay.count()) ? std::max(delay, Seconds(0)) : Seconds(0)), std::move(stop));
    }

    double time() const override { return unixSeconds(m_clock.now()); }

    bool pauseUntil(double when, std::stop_token stop) override
    {
        std::unique_lock lock(m_clock.m_mutex);
        return waitUntil(lock, dateFromUnixSeconds(when), std::move(stop));
    }

private:
    // A stop counts the thread as running at once, in the thread that requests it: advance() then
    // waits for what the thread does next instead of taking it for still waiting.
    bool waitUntil(std::unique_lock<std::mutex>& lock, Date until, std::stop_token stop)
    {
        lock.unlock();
        bool elapsed = false;
        {
            // Registered before the thread counts as waiting, made and dropped without the
            // clock's lock, which the callback takes.
            const std::stop_callback running(stop, [this] {
                const std::lock_guard held(m_clock.m_mutex);
                m_clock.m_pausers[m_id].reset();
                m_clock.m_pauses.notify_all();
            });
            lock.lock();
            // Checked under the lock: a stop requested after this has its callback wait for the
            // mutex, so its reset comes after the entry is set.
            if (!stop.stop_requested()) {
                m_clock.m_pausers[m_id] = until;
                m_clock.m_pauses.notify_all();
                elapsed = m_clock.m_pauses.wait(lock, stop, [&] { return m_clock.m_now >= until; });
            }
            m_clock.m_pausers[m_id].reset();
            m_clock.m_pauses.notify_all();
            // Dropping the stop_callback waits for a callback running on another thread, which
            // needs this mutex.
            lock.unlock();
        }
        lock.lock();
        return elapsed;
    }

    ManualLoopClock& m_clock;
    std::uint64_t m_id;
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
    // For 5 to 10, an offset of 7 is cut to 5 and gives 10.
    return low + std::clamp<std::int64_t>(m_spread, 0, high - low);
}

std::unique_ptr<LoopPauser> ManualLoopClock::pauser()
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t id = m_nextPauser++;
    // Counts as running from the start, so advance() blocks until its thread first waits or drops
    // it.
    m_pausers.emplace(id, std::nullopt);
    return std::make_unique<Pauser>(*this, id);
}

bool ManualLoopClock::pausersWaiting() const
{
    // An empty optional compares less than a time, so a running thread fails the test. So does one
    // whose time has come but which has not woken yet, which makes advance() wait for it after
    // each step.
    return std::ranges::all_of(m_pausers, [this](const auto& pauser) { return pauser.second > m_now; });
}

void ManualLoopClock::advance(Seconds by)
{
    const Date target = now() + by;
    // Looked up afresh after every step: a callback may set or drop timers, a pauser's thread
    // waits again for a time of its own.
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_pauses.wait(lock, [this] { return pausersWaiting(); });
        std::optional<Date> pauserDue;
        for (const auto& [id, until] : m_pausers)
            pauserDue = pauserDue ? std::min(*pauserDue, *until) : until;
        const bool timerDue = !m_timers->pending.empty() && m_timers->pending.begin()->first.first <= target;
        // Advancing 10 s from 0 with a pauser due at 3 and timers at 3 and 7 stops at 3 for the
        // pauser, fires the timer at 3 once that thread waits again, then the one at 7, and ends
        // at 10.
        if (pauserDue && *pauserDue <= target && (!timerDue || *pauserDue <= m_timers->pending.begin()->first.first)) {
            m_now = std::max(m_now, *pauserDue);
            m_pauses.notify_all();
            continue;
        }
        if (!timerDue) {
            m_now = std::max(m_now, target);
            return;
        }
        // Taken out before it runs, so the callback may set timers or drop its own while its
        // function stays alive in the node. The mutex is released first because now() and after()
        // lock it.
        auto entry = m_timers->pending.extract(m_timers->pending.begin());
        m_now = std::max(m_now, entry.key().first);
        lock.unlock();
        entry.mapped()();
    }
}

std::size_t ManualLoopClock::pendingTimers() const
{
    return m_timers->pending.size();
}

} // namespace tallyvane
