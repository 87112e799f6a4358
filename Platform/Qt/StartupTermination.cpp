/*
 * Parks a helper thread on a condition variable with SIGTERM and SIGINT unblocked, then wakes and
 * joins it on release.
 */
#include "Platform/Qt/StartupTermination.h"

#include <csignal>

#include <pthread.h>

#include "MeterCore/ThreadName.h"

namespace tallyvane {

namespace {

void setTerminationMask(int how)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(how, &set, nullptr);
}

} // namespace

// m_thread is declared last, so the mutex, condition and flag exist before the new thread touches
// them.
StartupTermination::StartupTermination()
    : m_thread([this] {
        ThreadName::nameThisThread("tv-start-signal");
        setTerminationMask(SIG_UNBLOCK);
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return m_released; });
        setTerminationMask(SIG_BLOCK);
    })
{
}

StartupTermination::~StartupTermination()
{
    release();
}

void StartupTermination::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_condition.notify_one();
    // The destructor calls release again after an explicit one; by then nothing is left to join.
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tallyvane
