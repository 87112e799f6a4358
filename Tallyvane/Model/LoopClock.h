#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Model/LoopSleep.h"

namespace tallyvane {

// A pending call of LoopClock::after; dropping it before it fires cancels the call.
class LoopTimer {
public:
    virtual ~LoopTimer() = default;
};

// Lets a thread of its own wait on a LoopClock, for work that must not wake the main thread. Made
// on the main thread (ManualLoopClock counts the thread from then on), then used by that thread only.
class LoopPauser {
public:
    virtual ~LoopPauser() = default;
    // Blocks the calling thread: true once `delay` has passed, false when `stop` ended the wait first.
    // A thread that got true calls it again (or drops the pauser) once its work is done.
    virtual bool pause(Seconds delay, std::stop_token stop) = 0;
    // The time of the clock it waits on, in seconds from an origin of its own: for the program the
    // monotonic clock, whose whole seconds are those the loops' whole-second waits end on; for a
    // manual clock its own time. Callable from any thread.
    virtual double time() const = 0;
    // As pause(), until time() reaches `when`.
    virtual bool pauseUntil(double when, std::stop_token stop) = 0;
};

// Time as the main-thread loops see it: "now", waits and random spreads, injected so that a test
// drives a loop through hours of waits in milliseconds (ManualLoopClock). It is a Clock too, so the
// cores a loop calls read the same time. now() is thread-safe; the rest is main thread only.
class LoopClock : public Clock {
public:
    // Calls `fire` on the main thread once `delay` has passed on a monotonic clock, unless the
    // timer is dropped first. A negative or non-finite delay counts as none.
    virtual std::unique_ptr<LoopTimer> after(Seconds delay, std::function<void()> fire) = 0;
    // As after(), on a monotonic clock that keeps counting while the machine sleeps: a pause that
    // spans a suspend ends at the wake-up once its time has passed, not its remainder later. A
    // clock that knows no suspend keeps after().
    virtual std::unique_ptr<LoopTimer> afterCountingSuspend(Seconds delay, std::function<void()> fire)
    {
        return after(delay, std::move(fire));
    }
    // A whole number drawn uniformly from `low` to `high`, both included (`low` when high < low).
    virtual std::int64_t spread(std::int64_t low, std::int64_t high) = 0;
    // Waits for one thread other than the main thread; the clock outlives it.
    virtual std::unique_ptr<LoopPauser> pauser() = 0;

    // Awaitable in a loop: true once the delay has passed, false when `stop` ended the wait first.
    // Await it as a statement of its own (`const bool elapsed = co_await …;`): GCC 12 miscompiles
    // a co_await inside a condition.
    LoopSleep sleep(Seconds delay, std::stop_token stop);
    // As sleep(), on afterCountingSuspend().
    LoopSleep sleepCountingSuspend(Seconds delay, std::stop_token stop);

    // QTimer waits and a seeded generator, for the program.
    static LoopClock& system();
};

} // namespace tallyvane
