/*
 * Brings calls from other threads onto the application's event loop, either queued one by one or
 * held in a process-wide list until a shared tick runs them together. One mutex guards both the
 * list and the flag that says a tick is alive, so a call is either held for that tick or posted.
 * turn() also publishes its period while its calls run, and pauseToTick rounds against that.
 */
#include "Tallyvane/Model/MainThread.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tallyvane::MainThread {

void post(std::function<void()> call)
{
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

bool isCurrent()
{
    const auto* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void runOrPost(bool defer, std::function<void()> call)
{
    if (!defer && isCurrent())
        call();
    else
        post(std::move(call));
}

namespace {

struct Held {
    std::mutex mutex;
    bool ticking = false;
    std::vector<std::function<void()>> calls;
};

// The period of the tick whose turn runs now; main thread only.
std::optional<Seconds> turnPeriod;

Held& held()
{
    static Held* shared = new Held; // left to the end: workers may post while the program ends
    return *shared;
}

std::vector<std::function<void()>> takeHeld()
{
    std::lock_guard lock(held().mutex);
    // Emptied under the lock but run by the caller after it: a held call may use postAtTick
    // itself, and then waits for the next turn.
    return std::exchange(held().calls, {});
}

} // namespace

void postAtTick(std::function<void()> call)
{
    {
        std::lock_guard lock(held().mutex);
        if (held().ticking) {
            held().calls.push_back(std::move(call));
            return;
        }
    }
    post(std::move(call));
}

std::optional<Seconds> pauseToTick(Seconds rest)
{
    if (!turnPeriod || !(turnPeriod->count() > 0))
        return std::nullopt;
    // With a period of 2 s, a rest of 5 s gives ceil(2.5) = 3 periods, so 6 s; zero, negative or
    // non-finite rests give one.
    const double periods = std::isfinite(rest.count()) ? std::ceil(rest.count() / turnPeriod->count()) : 1;
    return *turnPeriod * std::max(periods, 1.0);
}

SharedTick::SharedTick(Seconds period)
    : m_period(period)
{
    std::lock_guard lock(held().mutex);
    held().ticking = true;
}

SharedTick::~SharedTick()
{
    {
        std::lock_guard lock(held().mutex);
        // Cleared before the list is taken, so a later call is posted instead of being stranded.
        held().ticking = false;
    }
    for (auto& call : takeHeld())
        post(std::move(call));
}

void SharedTick::turn()
{
    turnPeriod = m_period;
    for (auto& call : takeHeld())
        call();
    turnPeriod.reset();
}

} // namespace tallyvane::MainThread
