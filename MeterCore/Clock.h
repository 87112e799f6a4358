#pragma once

#include <mutex>

#include "MeterCore/Date.h"

namespace tallyvane {

// Wherever code reads "now", it asks an injected Clock, so tests control time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;

    // The process-wide wall clock.
    static const Clock& system();
};

// Seconds on CLOCK_BOOTTIME, from an origin of its own: a monotonic clock that keeps counting while
// the machine sleeps (steady_clock does not), for waits and durations that must include time asleep.
double continuousSeconds();

// A clock that only moves when told to; thread-safe so a test may move it while a worker reads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = dateFromUnixSeconds(1'700'000'000.0))
        : m_now(start)
    {
    }

    Date now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void set(Date date)
    {
        std::lock_guard lock(m_mutex);
        m_now = date;
    }
    void advance(Seconds by)
    {
        std::lock_guard lock(m_mutex);
        m_now += by;
    }

private:
    mutable std::mutex m_mutex;
    Date m_now;
};

} // namespace tallyvane
