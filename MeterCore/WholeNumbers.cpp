#include "MeterCore/WholeNumbers.h"

#include <cmath>

namespace tallyvane {

namespace {
std::optional<std::int64_t> whole(double integral)
{
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(integral) || integral >= kLimit || integral < -kLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(integral);
}
} // namespace

std::optional<std::int64_t> roundedHalfAwayFromZero(double value)
{
    return whole(std::round(value));
}

std::optional<std::int64_t> truncatedTowardZero(double value)
{
    return whole(std::trunc(value));
}

} // namespace tallyvane
