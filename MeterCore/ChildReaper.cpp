#include "MeterCore/ChildReaper.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <poll.h>

#include "MeterCore/PollWait.h"
#include "MeterCore/ProcessLifetime.h"
#include "MeterCore/ThreadName.h"

namespace tallyvane::ChildReaper {

namespace {

using LifetimeClock = ProcessLifetime::Clock;

// How often group members that outlive their leader are looked for, and how soon a newly adopted
// child is first looked at.
constexpr auto checkInterval = std::chrono::milliseconds(20);

class Reaper {
public:
    static Reaper& instance()
    {
        // Never destroyed: the worker may still run while the program exits.
        static Reaper* const reaper = [] {
            auto* made = new Reaper;
            std::atexit([] { instance().finishAll(); });
            return made;
        }();
        return *reaper;
    }

    void adopt(std::unique_ptr<ProcessLifetime> child)
    {
        std::lock_guard lock(m_mutex);
        // Once the program exits, the child is killed and reaped here, by its destructor.
        if (m_exiting)
            return;
        m_children.push_back(std::move(child));
        if (m_working)
            return;
        // A worker that ran out of children has set m_working and is returning, without the lock.
        if (m_worker.joinable())
            m_worker.join();
        try {
            m_worker = std::thread([this] {
                ThreadName::nameThisThread("tv-child-reaper");
                work();
            });
            m_working = true;
        } catch (const std::system_error&) {
            m_children.pop_back();
        }
    }

    bool idle()
    {
        std::lock_guard lock(m_mutex);
        return m_children.empty();
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        while (!m_children.empty()) {
            const auto now = LifetimeClock::now();
            std::optional<LifetimeClock::time_point> due = now + checkInterval;
            std::vector<pollfd> watched;
            std::erase_if(m_children, [&](const std::unique_ptr<ProcessLifetime>& child) {
                child->killWhenDue(now);
                const bool exited = child->exited();
                if (exited && (child->killedAt() || !child->othersAlive())) {
                    child->reap();
                    return true;
                }
                if (!exited)
                    watched.push_back({ child->exitDescriptor(), POLLIN, 0 });
                due = PollWait::earliest(due, child->killDue());
                return false;
            });
            if (m_children.empty())
                break;
            lock.unlock();
            ::poll(watched.data(), watched.size(), PollWait::timeout(due, now));
            lock.lock();
        }
        m_working = false;
    }

    void finishAll()
    {
        std::lock_guard lock(m_mutex);
        m_exiting = true;
        // Each destructor kills its group and reaps the child.
        m_children.clear();
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<ProcessLifetime>> m_children;
    std::thread m_worker;
    bool m_working = false;
    bool m_exiting = false;
};

} // namespace

void adopt(std::unique_ptr<ProcessLifetime> child)
{
    if (!child)
        return;
    child->cancel(LifetimeClock::now());
    Reaper::instance().adopt(std::move(child));
}

bool idle()
{
    return Reaper::instance().idle();
}

} // namespace tallyvane::ChildReaper
