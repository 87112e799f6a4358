#include "MeterCore/Clock.h"

namespace tallyvane {

namespace {
class SystemClock final : public Clock {
public:
    Date now() const override { return std::chrono::time_point_cast<Seconds>(std::chrono::system_clock::now()); }
};
} // namespace

const Clock& Clock::system()
{
    static const SystemClock clock;
    return clock;
}

} // namespace tallyvane
