#pragma once

#include <coroutine>
#include <functional>

namespace tallyvane::MainThread {

// Runs `call` on the application's thread at a later turn of its event loop; callable from any
// thread. Nothing runs once the application object is gone.
void post(std::function<void()> call);

// Awaitable in a main-thread coroutine: resumes it at a later turn of the event loop, so what the
// caller does right after starting it (cancelling it, say) comes first.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        post([handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};
inline NextTurn nextTurn()
{
    return {};
}

} // namespace tallyvane::MainThread
