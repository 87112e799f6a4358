#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Tallyvane/Model/WorkerAwait.h"

namespace tallyvane {

// One worker thread of its own for a main-thread loop whose calls come one at a time, far apart
// (the overview's probes). The thread starts with the object and waits on a condition variable,
// so handing it a call costs the main thread a push and a wake-up: never a thread's start, which
// a pool does whenever its last thread has not yet gone idle, and which holds the caller for
// milliseconds on a busy machine. Calls run in the order they were started, each after the one
// before has returned. `co_await worker.run(stop, call)` has LoopWorkers' contract (see
// WorkerAwait). start() may be called from any thread; the rest is the owner's. The destructor
// runs the calls still queued and waits for them.
class LoopWorkerThread {
public:
    // `name` is the thread's, as ps and /proc show it (at most ThreadName::kMaxBytes).
    explicit LoopWorkerThread(std::string name);
    ~LoopWorkerThread();
    LoopWorkerThread(const LoopWorkerThread&) = delete;
    LoopWorkerThread& operator=(const LoopWorkerThread&) = delete;

    template <class Call> using Await = WorkerAwait<LoopWorkerThread, Call>;

    // As LoopWorkers::run: the call is copied and must be a named object.
    template <class Call> Await<Call> run(std::stop_token stop, Call& call)
    {
        return Await<Call>(*this, std::move(stop), call);
    }
    template <class Call> void run(std::stop_token, Call&& call) = delete;

    // Queues `job` behind those started before it.
    void start(std::function<void()> job);

    // Calls started and not yet returned.
    int active() const { return m_active.load(); }

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::function<void()>> m_jobs; // swapped with the thread's batch: no allocation once warm
    bool m_closing = false;
    std::atomic<int> m_active = 0;
    std::thread m_thread; // last: starts once the rest exists
};

} // namespace tallyvane
