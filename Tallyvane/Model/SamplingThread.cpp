/*
 * Runs delayed jobs on one thread, gathering those due by the same grid time into a single
 * wake-up. startAfter() rounds a due time up to the grid and queues the job; serve() sleeps until
 * the earliest one, moves what is due out of the queue and runs it in the order it was queued.
 * Calls posted by those jobs are held back and go to the main thread as one. The mutex guards the
 * queue and the loop's state but is released during the sleep and each job, so jobs may start or
 * end others.
 */
#include "Tallyvane/Model/SamplingThread.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "MeterCore/ThreadName.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/MainThread.h"

namespace tallyvane {

namespace {

// How long the thread sleeps with nothing to do: a new job ends the wait early.
constexpr double kIdleWait = 3600;

// Rounds up so that a job does not run early: 12.3 becomes 13 on a grain of 1 and 12.5 on a grain
// of 0.25, while 12 stays 12.
double onGrid(double time, double grain)
{
    return std::ceil(time / grain) * grain;
}

} // namespace

SamplingThread::SamplingThread(LoopClock& clock)
    : m_pauser(clock.pauser())
    , m_thread([this] { serve(); })
{
}

SamplingThread::~SamplingThread()
{
    {
        // Under the lock, serve() either sees the flag before it sleeps or has already set up the
        // interrupt fired here, so the join does not wait out an idle pause.
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        m_interrupt.request_stop();
    }
    m_thread.join();
}

std::shared_ptr<SamplingThread> SamplingThread::shared(LoopClock& clock)
{
    static std::mutex mutex;
    static std::map<const LoopClock*, std::weak_ptr<SamplingThread>> threads;
    const std::lock_guard lock(mutex);
    // The map holds weak pointers and so keeps no thread alive; entries of ended threads are
    // cleared before the lookup.
    std::erase_if(threads, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = threads[&clock];
    auto thread = slot.lock();
    if (!thread) {
        thread = std::make_shared<SamplingThread>(clock);
        slot = thread;
    }
    return thread;
}

void SamplingThread::startAfter(Seconds pause, std::stop_token stop, std::function<void()> job, Seconds grain)
{
    if (stop.stop_requested())
        return; // a recurring job started again after its end
    const double step = grain.count() > 0 ? grain.count() : 1;
    const double wait = std::isfinite(pause.count()) ? std::max(pause.count(), 0.0) : 0;
    std::vector<Job> stopped; // destroyed outside the lock
    const std::lock_guard lock(m_mutex);
    // Inside a job the pause counts from the wake-up's grid time: woken at 12 and asking for 2 at
    // 12.4, the job lands on 14, where counting from the clock would give 15.
    const double from = isCurrent() && m_wokeAt ? *m_wokeAt : m_pauser->time();
    const double at = onGrid(from + wait, step);
    takeJobs(stopped, [](const Job& pending) { return pending.stop.stop_requested(); });
    m_jobs.push_back(Job { at, m_nextOrder++, std::move(stop), std::move(job) });
    // Woken only when the job is due before the wake-up the thread waits for.
    if (at < m_target)
        m_interrupt.request_stop();
}

void SamplingThread::end(std::stop_source& source)
{
    // Fired before the queue is searched: a job serve() has already moved out is not found below,
    // but serve() checks its token before running it.
    source.request_stop();
    const auto token = source.get_token();
    std::vector<Job> dropped; // destroyed outside the lock: what they hold may end jobs too
    std::unique_lock lock(m_mutex);
    takeJobs(dropped, [&token](const Job& pending) { return pending.stop == token; });
    // A job that waited here for itself would never return.
    if (!isCurrent())
        m_ran.wait(lock, [&] { return m_running != token; });
    lock.unlock();
}

void SamplingThread::takeJobs(std::vector<Job>& into, const std::function<bool(const Job&)>& which)
{
    for (auto job = m_jobs.begin(); job != m_jobs.end();) {
        if (which(*job)) {
            into.push_back(std::move(*job));
            job = m_jobs.erase(job);
        } else {
            ++job;
        }
    }
}

void SamplingThread::postAtTick(std::function<void()> call)
{
    if (isCurrent()) {
        const std::lock_guard lock(m_mutex);
        if (m_wokeAt) {
            m_posted.push_back(std::move(call));
            return;
        }
    }
    MainThread::postAtTick(std::move(call));
}

std::uint64_t SamplingThread::wakeups() const
{
    const std::lock_guard lock(m_mutex);
    return m_wakeups;
}

std::size_t SamplingThread::pendingJobs() const
{
    const std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

bool SamplingThread::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SamplingThread::serve()
{
    ThreadName::nameThisThread("tv-sampling");
    std::vector<Job> due;
    std::unique_lock lock(m_mutex);
    while (!m_closing) {
        const auto first = std::ranges::min_element(m_jobs, {}, &Job::at);
        m_target = first != m_jobs.end() ? first->at : m_pauser->time() + kIdleWait;
        m_interrupt = std::stop_source();
        const auto interrupt = m_interrupt.get_token();
        const double target = m_target;
        lock.unlock();
        const bool elapsed = m_pauser->pauseUntil(target, interrupt);
        lock.lock();
        // An interrupted wait only goes round again, to pick the earlier target or to leave the
        // loop.
        if (!elapsed || m_closing)
            continue;
        m_target = target;
        takeJobs(due, [target](const Job& pending) { return pending.at <= target; });
        // Empty after an idle wait, or when the awaited job was ended meanwhile; such a wake-up is
        // not counted.
        if (due.empty())
            continue;
        ++m_wakeups;
        std::ranges::sort(due, [](const Job& a, const Job& b) { return a.order < b.order; });
        m_wokeAt = target;
        for (Job& job : due) {
            if (job.stop.stop_requested() || m_closing)
                continue;
            m_running = job.stop;
            lock.unlock();
            job.run();
            job.run = nullptr; // what the job captured goes before the next one runs
            lock.lock();
            // Cleared after the job's function is destroyed, so its captures are released before
            // end() stops waiting for it.
            m_running = {};
            m_ran.notify_all();
        }
        m_wokeAt.reset();
        auto posted = std::exchange(m_posted, {});
        lock.unlock();
        if (!posted.empty())
            MainThread::postAtTick([posted = std::move(posted)] {
                for (const auto& call : posted)
                    call();
            });
        due.clear(); // the captures of jobs not run go outside the lock
        lock.lock();
    }
}

} // namespace tallyvane
