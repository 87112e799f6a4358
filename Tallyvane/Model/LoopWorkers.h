#pragma once

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include <QThreadPool>

#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/WorkResult.h"

namespace tallyvane {

// The threads a main-thread loop hands its blocking core calls to (a weather fetch, a provider
// client's request, a traffic sample). `co_await workers.run(stop, call)` runs call(stop) on a pool
// thread and resumes the loop on the main thread with a WorkResult: the call's value or exception
// once it returns, or "cancelled" once `stop` fires, without waiting for the call, which goes on
// alone until it notices the stop. A stop requested on the main thread during the wait resumes the
// loop at once, inside request_stop, so a cancelled loop ends without another turn of the event
// loop; one requested before the wait, or on another thread, at the next turn. So the call must
// own what it uses (capture values and shared_ptrs, never the loop's owner), and it must honour
// `stop`. Neither thread ever blocks on the other. The destructor waits for the calls still running.
class LoopWorkers {
public:
    static constexpr int kThreads = 16; // provider requests may block for minutes each

    LoopWorkers();
    ~LoopWorkers();
    LoopWorkers(const LoopWorkers&) = delete;
    LoopWorkers& operator=(const LoopWorkers&) = delete;

    template <class Call> class Await;

    // Awaitable in a loop on the main thread; after a stop already requested it runs nothing and
    // yields "cancelled" at the next turn of the event loop, like any stopped wait. The call is
    // copied. It must be a named object: GCC 12 destroys the captures of a lambda written inside
    // a co_await expression twice, so a temporary does not compile here.
    template <class Call> Await<Call> run(std::stop_token stop, Call& call)
    {
        return Await<Call>(m_pool, std::move(stop), call);
    }
    template <class Call> void run(std::stop_token, Call&& call) = delete;

    // Starts a thread now and keeps idle threads for the pool's life, so a loop that runs one call
    // at a time, minutes apart, never starts a thread on the main thread (a thread's start costs
    // the caller milliseconds on a busy machine; idle threads otherwise end after 30 s).
    void keepOneThread();

    // Calls started and not yet returned.
    int active() const { return m_pool.activeThreadCount(); }

private:
    QThreadPool m_pool;
};

template <class Call> class LoopWorkers::Await {
public:
    using Value = WorkValue<Call>;

    Await(QThreadPool& pool, std::stop_token stop, Call call)
        : m_pool(pool)
        , m_stop(std::move(stop))
        , m_call(std::move(call))
        , m_state(std::make_shared<State>())
    {
    }
    // Moved only before the wait begins (the compiler may move the awaitable it is given).
    Await(Await&&) noexcept = default;
    Await& operator=(Await&&) = delete;

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        if (!m_stop.stop_requested())
            submit();
        m_state->suspending = true;
        m_onStop = std::make_unique<std::stop_callback<Waker>>(m_stop, Waker { m_state });
        m_state->suspending = false;
    }

    WorkResult<Value> await_resume()
    {
        if (!m_state->returned)
            return WorkResult<Value>::cancelled();
        return std::move(*m_state->result);
    }

private:
    void submit()
    {
        // Held by pointer: the pool's function must be copyable, a call need not be.
        m_pool.start([state = m_state, call = std::make_shared<Call>(std::move(m_call)), stop = m_stop] {
            try {
                if constexpr (std::is_void_v<std::invoke_result_t<Call&, std::stop_token>>) {
                    (*call)(stop);
                    state->result.emplace(WorkResult<Value>::success({}));
                } else {
                    state->result.emplace(WorkResult<Value>::success((*call)(stop)));
                }
            } catch (...) {
                state->result.emplace(WorkResult<Value>::failure(std::current_exception()));
            }
            // Written before the post, read after it on the main thread: the queue orders them.
            MainThread::post([state] { state->finish(false); });
        });
    }

    // Shared with the pool thread and the stop callback; `finished` and `returned` are touched
    // on the main thread only. The first outcome resumes the loop.
    struct State {
        std::coroutine_handle<> handle;
        std::optional<WorkResult<Value>> result; // written by the pool thread
        bool finished = false;
        bool returned = false;
        // Set while await_suspend runs: a stop seen then must not resume the loop inside it.
        std::atomic<bool> suspending = false;

        void finish(bool stopped)
        {
            if (finished)
                return;
            finished = true;
            returned = !stopped;
            handle.resume(); // may end the loop and free the awaitable: nothing follows
        }
    };
    struct Waker {
        std::shared_ptr<State> state;
        void operator()() const
        {
            MainThread::runOrPost(state->suspending, [state = state] { state->finish(true); });
        }
    };

    QThreadPool& m_pool;
    std::stop_token m_stop;
    Call m_call;
    std::shared_ptr<State> m_state;
    std::unique_ptr<std::stop_callback<Waker>> m_onStop;
};

} // namespace tallyvane
