#include "Tallyvane/Model/LoopSleep.h"

#include <atomic>

#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/MainThread.h"

namespace tallyvane {

// Shared with the timer and the stop callback, which may outlive the awaitable; the first outcome
// resumes the loop, a later one finds the wait over and does nothing.
struct LoopSleep::State {
    enum class Outcome { waiting, elapsed, stopped };
    std::coroutine_handle<> handle;
    Outcome outcome = Outcome::waiting;
    // Set while await_suspend runs: a stop seen then must not resume the loop inside it.
    std::atomic<bool> suspending = false;

    void finish(Outcome result)
    {
        if (outcome != Outcome::waiting)
            return;
        outcome = result;
        handle.resume(); // may end the loop and free the awaitable: nothing follows
    }
};

void LoopSleep::Waker::operator()() const
{
    MainThread::runOrPost(state->suspending, [state = state] { state->finish(State::Outcome::stopped); });
}

LoopSleep::LoopSleep(LoopClock& clock, Seconds delay, std::stop_token stop, bool countingSuspend)
    : m_clock(clock)
    , m_delay(delay)
    , m_countingSuspend(countingSuspend)
    , m_stop(std::move(stop))
    , m_state(std::make_shared<State>())
{
}

LoopSleep::~LoopSleep() = default;

void LoopSleep::await_suspend(std::coroutine_handle<> handle)
{
    m_state->handle = handle;
    if (!m_stop.stop_requested()) {
        auto fire = [state = m_state] { state->finish(State::Outcome::elapsed); };
        m_timer = m_countingSuspend ? m_clock.afterCountingSuspend(m_delay, std::move(fire))
                                    : m_clock.after(m_delay, std::move(fire));
    }
    m_state->suspending = true;
    m_onStop = std::make_unique<std::stop_callback<Waker>>(m_stop, Waker { m_state });
    m_state->suspending = false;
}

bool LoopSleep::await_resume() const
{
    return m_state->outcome == State::Outcome::elapsed;
}

LoopSleep LoopClock::sleep(Seconds delay, std::stop_token stop)
{
    return LoopSleep(*this, delay, std::move(stop));
}

LoopSleep LoopClock::sleepCountingSuspend(Seconds delay, std::stop_token stop)
{
    return LoopSleep(*this, delay, std::move(stop), true);
}

} // namespace tallyvane
