#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Model/WorkerAwait.h"

namespace tallyvane {

class LoopClock;
class LoopPauser;

// The one thread the periodic local readings run on (the process table, the system pass, the
// traffic samples, the young-process watch). A wake-up costs this machine far more than such a
// reading does, so the thread wakes only on the whole seconds of the clock the shared tick keeps
// (or on its quarter seconds for a job that asks for them) and runs every job due by then in that
// one wake-up; the main thread's 2-s tick falls on the same seconds. A job runs at the first
// wake-up at or after its time, never sooner; a long job delays the others by its length. The
// thread waits on the loop clock's pauser, so a ManualLoopClock drives it in tests.
//
// `co_await thread.runAfter(pause, stop, call)` has LoopWorkers' contract (see WorkerAwait), the
// reply waiting for the shared tick; a job whose stop fired is dropped unrun. start() and startAfter() may be called
// from any thread, a job included: from a job, the pause counts from its wake-up's grid time, so a recurring job keeps
// its step exactly. Made and dropped on the main thread.
class SamplingThread {
public:
    explicit SamplingThread(LoopClock& clock);
    // Drops the jobs not yet run and waits for a running one.
    ~SamplingThread();
    SamplingThread(const SamplingThread&) = delete;
    SamplingThread& operator=(const SamplingThread&) = delete;

    // The thread of `clock` while anything holds it: the program's samplers share one.
    static std::shared_ptr<SamplingThread> shared(LoopClock& clock);

    template <class Call> using Await = WorkerAwait<SamplingThread, Call>;

    // Runs call(stop) at the first wake-up at or after `pause` from now; the reply reaches the
    // loop at the shared tick. The call is copied and must be a named object (see LoopWorkers).
    template <class Call> Await<Call> runAfter(Seconds pause, std::stop_token stop, Call& call)
    {
        return Await<Call>(*this, std::move(stop), call, true, pause);
    }
    template <class Call> void runAfter(Seconds, std::stop_token, Call&& call) = delete;
    // The same for a call that yields an optional: while it yields none, it runs again `again()`
    // after its wake-up, on this thread alone; the loop gets the first value.
    template <class Call>
    Await<Call> runUntil(Seconds pause, std::function<Seconds()> again, std::stop_token stop, Call& call)
    {
        return Await<Call>(*this, std::move(stop), call, true, pause, std::move(again));
    }
    template <class Call> void runUntil(Seconds, std::function<Seconds()>, std::stop_token, Call&& call) = delete;

    // Runs `job` at the next wake-up.
    void start(std::function<void()> job) { startAfter(Seconds(0), {}, std::move(job)); }
    // Runs `job` at the first wake-up at or after `pause` from now on a grid of `grain` (a whole
    // second or a fraction of one), unless `stop` has fired by then.
    void startAfter(Seconds pause, std::stop_token stop, std::function<void()> job, Seconds grain = Seconds(1));
    // Fires `source` and drops the jobs started with its token; waits for one of them that runs,
    // unless called from a job. Nothing started with the token runs once this returns.
    void end(std::stop_source& source);

    // MainThread::postAtTick, but from a job the call waits for the wake-up's last job and goes
    // with the others posted in that wake-up: readings taken together are applied in one turn.
    void postAtTick(std::function<void()> call);

    // Wake-ups that found jobs due.
    std::uint64_t wakeups() const;
    // Jobs waiting for their wake-up.
    std::size_t pendingJobs() const;
    // The caller runs on this thread.
    bool isCurrent() const;

private:
    struct Job {
        double at = 0; // the grid time it runs at, on the pauser's clock
        std::uint64_t order = 0;
        std::stop_token stop;
        std::function<void()> run;
    };

    void serve();
    // Moves the jobs `which` picks into `into`. Called with the mutex held.
    void takeJobs(std::vector<Job>& into, const std::function<bool(const Job&)>& which);

    std::unique_ptr<LoopPauser> m_pauser;
    mutable std::mutex m_mutex;
    std::condition_variable m_ran;
    std::vector<Job> m_jobs;
    std::uint64_t m_nextOrder = 0;
    double m_target = 0; // what the thread waits for
    std::stop_source m_interrupt; // ends that wait early: a job due sooner, or the end
    std::optional<double> m_wokeAt; // the grid time of the wake-up whose jobs run
    std::vector<std::function<void()>> m_posted; // by this wake-up's jobs, for the tick
    std::stop_token m_running; // the token of the job that runs
    bool m_closing = false;
    std::uint64_t m_wakeups = 0;
    std::thread m_thread; // last: starts once the rest exists
};

} // namespace tallyvane
