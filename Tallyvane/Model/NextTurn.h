#pragma once

#include <coroutine>
#include <memory>
#include <stop_token>

namespace tallyvane {

// Awaitable in a main-thread loop: resumes it at the next turn of the event loop, so what its
// starter does right after starting it (replacing it, say) comes first. A stop resumes it at once,
// like a stopped LoopSleep, so a loop cancelled meanwhile ends without waiting for a turn that
// may never come (at exit). Yields true unless stopped. Main thread only.
class NextTurn {
public:
    explicit NextTurn(std::stop_token stop = {});
    ~NextTurn();
    NextTurn(NextTurn&&) noexcept = default;
    NextTurn& operator=(NextTurn&&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const;

private:
    struct State;
    struct Waker {
        std::shared_ptr<State> state;
        void operator()() const;
    };
    std::stop_token m_stop;
    std::shared_ptr<State> m_state;
    std::unique_ptr<std::stop_callback<Waker>> m_onStop;
};

} // namespace tallyvane
