#pragma once

#include <coroutine>
#include <memory>
#include <stop_token>

#include "MeterCore/Date.h"

namespace tallyvane {

class LoopClock;
class LoopTimer;

// The awaitable of LoopClock::sleep: resumes the loop on the main thread with true once the delay
// has passed, or with false when its stop_token fires. A stop requested on the main thread during
// the wait resumes the loop at once, inside request_stop, so a cancelled loop ends (and its frame
// is freed) without another turn of the event loop. A stop requested before the wait began, or on
// another thread, resumes it at the next turn: a loop that missed its stop never spins without
// yielding. Main thread only.
class LoopSleep {
public:
    LoopSleep(LoopClock& clock, Seconds delay, std::stop_token stop, bool countingSuspend = false);
    ~LoopSleep();
    // Moved only before the wait begins (the compiler may move the awaitable it is given).
    LoopSleep(LoopSleep&&) noexcept = default;
    LoopSleep& operator=(LoopSleep&&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const;

private:
    struct State;
    // Delivers the stopped outcome (see above).
    struct Waker {
        std::shared_ptr<State> state;
        void operator()() const;
    };

    LoopClock& m_clock;
    Seconds m_delay;
    bool m_countingSuspend;
    std::stop_token m_stop;
    std::shared_ptr<State> m_state;
    std::unique_ptr<LoopTimer> m_timer;
    std::unique_ptr<std::stop_callback<Waker>> m_onStop;
};

} // namespace tallyvane
