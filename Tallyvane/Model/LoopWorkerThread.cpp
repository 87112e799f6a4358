#include "Tallyvane/Model/LoopWorkerThread.h"

#include <pthread.h>
#include <sched.h>

#include "MeterCore/ThreadName.h"

namespace tallyvane {

namespace {

// SCHED_BATCH keeps the thread's share of the cores but lets its wake-ups wait for the scheduler's
// tick instead of taking the core from the thread that woke it.
void setOwnPolicy(int policy)
{
    const sched_param none {};
    ::pthread_setschedparam(::pthread_self(), policy, &none); // a hint: a refusal changes nothing
}

} // namespace

LoopWorkerThread::LoopWorkerThread(std::string name)
    : m_thread([this, name = std::move(name)] {
        ThreadName::nameThisThread(name);
        serve();
    })
{
}

LoopWorkerThread::~LoopWorkerThread()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LoopWorkerThread::start(std::function<void()> job)
{
    ++m_active;
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // Woken after the unlock, so the thread does not wake only to wait for the mutex.
    m_wake.notify_one();
}

void LoopWorkerThread::serve()
{
    std::vector<std::function<void()>> batch;
    for (;;) {
        // Waits as a batch thread: the main thread that hands over a call keeps its core, where an
        // ordinary thread woken on it would take the core for a millisecond or more on a busy
        // machine. The calls run as an ordinary thread, so their own waits (the probes time
        // connections) and the threads they start wake as promptly as any.
        setOwnPolicy(SCHED_BATCH);
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // closing, and every call started has run
            batch.swap(m_jobs);
        }
        setOwnPolicy(SCHED_OTHER);
        for (auto& job : batch) {
            job();
            job = nullptr; // what the call captured goes before the next one runs
            --m_active;
        }
        batch.clear();
    }
}

} // namespace tallyvane
