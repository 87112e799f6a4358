#include "Tallyvane/Model/NextTurn.h"

#include <atomic>

#include "Tallyvane/Model/MainThread.h"

namespace tallyvane {

// Shared with the posted call and the stop callback; the first outcome resumes the loop.
struct NextTurn::State {
    std::coroutine_handle<> handle;
    bool finished = false;
    bool stopped = false;
    std::atomic<bool> suspending = false; // a stop seen inside await_suspend must not resume there

    void finish(bool byStop)
    {
        if (finished)
            return;
        finished = true;
        stopped = byStop;
        handle.resume(); // may end the loop and free the awaitable: nothing follows
    }
};

void NextTurn::Waker::operator()() const
{
    MainThread::runOrPost(state->suspending, [state = state] { state->finish(true); });
}

NextTurn::NextTurn(std::stop_token stop)
    : m_stop(std::move(stop))
    , m_state(std::make_shared<State>())
{
}

NextTurn::~NextTurn() = default;

void NextTurn::await_suspend(std::coroutine_handle<> handle)
{
    m_state->handle = handle;
    MainThread::post([state = m_state] { state->finish(false); });
    m_state->suspending = true;
    m_onStop = std::make_unique<std::stop_callback<Waker>>(m_stop, Waker { m_state });
    m_state->suspending = false;
}

bool NextTurn::await_resume() const
{
    return !m_state->stopped;
}

} // namespace tallyvane
