#pragma once

#include <stop_token>

#include <QThreadPool>

#include "Tallyvane/Model/WorkerAwait.h"

namespace tallyvane {

// The threads a main-thread loop hands its blocking core calls to (a weather fetch, a provider
// client's request, a traffic sample). `co_await workers.run(stop, call)` runs call(stop) on a pool
// thread and resumes the loop on the main thread with a WorkResult (see WorkerAwait: a stop
// resumes it at once, without waiting for the call). So the call must own what it uses (capture
// values and shared_ptrs, never the loop's owner), and it must honour `stop`. The destructor
// waits for the calls still running.
class LoopWorkers {
public:
    static constexpr int kThreads = 16; // provider requests may block for minutes each

    LoopWorkers();
    ~LoopWorkers();
    LoopWorkers(const LoopWorkers&) = delete;
    LoopWorkers& operator=(const LoopWorkers&) = delete;

    template <class Call> using Await = WorkerAwait<QThreadPool, Call>;

    // Awaitable in a loop on the main thread; after a stop already requested it runs nothing and
    // yields "cancelled" at the next turn of the event loop, like any stopped wait. The call is
    // copied. It must be a named object: GCC 12 destroys the captures of a lambda written inside
    // a co_await expression twice, so a temporary does not compile here.
    template <class Call> Await<Call> run(std::stop_token stop, Call& call)
    {
        return Await<Call>(m_pool, std::move(stop), call);
    }
    template <class Call> void run(std::stop_token, Call&& call) = delete;
    // The same for a loop whose reply can wait for the shared tick (MainThread::postAtTick): a
    // periodic reading that nothing shows sooner than the status items' next update.
    template <class Call> Await<Call> runAtTick(std::stop_token stop, Call& call)
    {
        return Await<Call>(m_pool, std::move(stop), call, true);
    }
    template <class Call> void runAtTick(std::stop_token, Call&& call) = delete;

    // Calls started and not yet returned.
    int active() const { return m_pool.activeThreadCount(); }

private:
    QThreadPool m_pool;
};

} // namespace tallyvane
