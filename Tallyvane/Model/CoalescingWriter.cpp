/*
 * Runs queued jobs on one worker thread, with at most one waiting job per key. submit() files the
 * job in m_pending and its key in m_order, and run() takes keys from the front and calls each job
 * with the mutex released. The two containers must change together under the mutex, since run()
 * looks up every queued key.
 */
#include "Tallyvane/Model/CoalescingWriter.h"

#include <utility>

#include "MeterCore/ThreadName.h"

namespace tallyvane {

CoalescingWriter::CoalescingWriter(std::string name)
    : m_name(std::move(name))
{
}

CoalescingWriter::~CoalescingWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_work.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CoalescingWriter::submit(const std::string& key, std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        auto [it, added] = m_pending.try_emplace(key);
        // Submitting A, B, then A again leaves the order A, B, with the newer A job running first.
        if (!added)
            m_superseded.push_back(std::move(it->second));
        it->second = std::move(job);
        if (added)
            m_order.push_back(key);
        if (!m_thread.joinable())
            m_thread = std::thread([this] {
                ThreadName::nameThisThread(m_name);
                run();
            });
    }
    m_work.notify_one();
}

void CoalescingWriter::flush()
{
    std::unique_lock lock(m_mutex);
    // m_busy covers the job already taken off the queue, which an empty m_order alone would miss.
    m_idle.wait(lock, [this] { return m_order.empty() && !m_busy; });
}

void CoalescingWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_ending || !m_order.empty() || !m_superseded.empty(); });
        if (!m_superseded.empty()) {
            auto superseded = std::exchange(m_superseded, {});
            lock.unlock();
            superseded.clear();
            lock.lock();
            continue;
        }
        // Reached with an empty queue only when ending, so waiting jobs run before the thread
        // stops.
        if (m_order.empty())
            return;
        const auto key = std::move(m_order.front());
        m_order.pop_front();
        auto job = std::move(m_pending.at(key));
        m_pending.erase(key);
        m_busy = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // The former file stays; the next save writes again.
        }
        // Frees the job's captures before the lock is retaken, so submit() is not held up by it.
        job = nullptr;
        lock.lock();
        m_busy = false;
        if (m_order.empty())
            m_idle.notify_all();
    }
}

} // namespace tallyvane
