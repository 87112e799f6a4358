/*
 * Supplies the wall clock behind the Clock interface, and separately a boot-time reading for
 * measuring durations.
 */
#include "MeterCore/Clock.h"

#include <time.h>

namespace tallyvane {

namespace {
class SystemClock final : public Clock {
public:
    Date now() const override { return std::chrono::time_point_cast<Seconds>(std::chrono::system_clock::now()); }
};
} // namespace

const Clock& Clock::system()
{
    // Created once, on first use, even when several threads ask together.
    static const SystemClock clock;
    return clock;
}

double continuousSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace tallyvane
