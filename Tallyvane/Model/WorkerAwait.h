#pragma once

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <QString>

#include "MeterCore/Date.h"
#include "Platform/Qt/WakeLog.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/WorkResult.h"

namespace tallyvane {

// The wait of a main-thread loop on one call handed to a worker: `Workers` is anything with
// start(std::function<void()>) that runs the function on another thread (a QThreadPool, a
// LoopWorkerThread). The loop resumes on the main thread with a WorkResult: the call's value or
// exception once it returns, or "cancelled" once `stop` fires, without waiting for the call,
// which goes on alone until it notices the stop. A stop requested on the main thread during the
// wait resumes the loop at once, inside request_stop, so a cancelled loop ends without another
// turn of the event loop; one requested before the wait, or on another thread, at the next turn.
// After a stop already requested it runs nothing. Neither thread ever blocks on the other. With
// `atTick` the reply waits for the shared tick while one runs (MainThread::postAtTick). Workers that
// schedule calls (a SamplingThread: startAfter(pause, stop, job)) run it once `after` has passed,
// and drop it unrun once `stop` fires before then; there, with `again`, a call that yields an
// empty optional runs again again() later, and the loop resumes with the first one that is not.
template <class Workers, class Call> class WorkerAwait {
public:
    using Value = WorkValue<Call>;

    WorkerAwait(Workers& workers, std::stop_token stop, Call call, bool atTick = false, Seconds after = Seconds(0),
        std::function<Seconds()> again = {})
        : m_workers(workers)
        , m_stop(std::move(stop))
        , m_call(std::move(call))
        , m_state(std::make_shared<State>())
        , m_atTick(atTick)
        , m_after(after)
        , m_again(std::move(again))
    {
    }
    // Moved only before the wait begins (the compiler may move the awaitable it is given).
    WorkerAwait(WorkerAwait&&) noexcept = default;
    WorkerAwait& operator=(WorkerAwait&&) = delete;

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
    struct State;
    static constexpr bool kSchedules = requires(Workers & workers)
    {
        workers.startAfter(Seconds(), std::stop_token(), std::function<void()>());
    };

    // The function the workers run; held by pointer: it must be copyable, a call need not be.
    struct Job {
        std::shared_ptr<State> state;
        std::shared_ptr<Call> call;
        std::stop_token stop;
        bool atTick = false;
        Workers* workers = nullptr;
        std::function<Seconds()> again;

        void operator()() const
        {
            try {
                if constexpr (std::is_void_v<std::invoke_result_t<Call&, std::stop_token>>) {
                    (*call)(stop);
                    state->result.emplace(WorkResult<Value>::success({}));
                } else {
                    auto value = (*call)(stop);
                    if constexpr (kSchedules && requires { value.has_value(); }) {
                        // Nothing to hand back yet: the call runs again later, the loop not woken.
                        if (again && !value.has_value()) {
                            workers->startAfter(again(), stop, *this);
                            return;
                        }
                    }
                    state->result.emplace(WorkResult<Value>::success(std::move(value)));
                }
            } catch (...) {
                state->result.emplace(WorkResult<Value>::failure(std::current_exception()));
            }
            // Written before the post, read after it on the main thread: the queue orders them.
            auto reply = [state = state] {
                // The call's type names the loop it came from.
                if (WakeLog::recording())
                    WakeLog::note(QStringLiteral("worker reply of ") + QString::fromLatin1(typeid(Call).name()));
                state->finish(false);
            };
            if (atTick)
                MainThread::postAtTick(std::move(reply));
            else
                MainThread::post(std::move(reply));
        }
    };

    void submit()
    {
        Job job { m_state, std::make_shared<Call>(std::move(m_call)), m_stop, m_atTick, &m_workers, m_again };
        if constexpr (kSchedules)
            m_workers.startAfter(m_after, m_stop, std::move(job));
        else
            m_workers.start(std::move(job));
    }

    // Shared with the worker and the stop callback; `finished` and `returned` are touched on the
    // main thread only. The first outcome resumes the loop.
    struct State {
        std::coroutine_handle<> handle;
        std::optional<WorkResult<Value>> result; // written by the worker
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

    Workers& m_workers;
    std::stop_token m_stop;
    Call m_call;
    std::shared_ptr<State> m_state;
    bool m_atTick = false;
    Seconds m_after;
    std::function<Seconds()> m_again;
    std::unique_ptr<std::stop_callback<Waker>> m_onStop;
};

} // namespace tallyvane
