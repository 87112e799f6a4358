#include "Tallyvane/Model/WakeAlignment.h"

#include <cmath>
#include <cstdint>

namespace tallyvane::WakeAlignment {

std::optional<std::chrono::milliseconds> delay(Seconds delay, std::chrono::steady_clock::duration now)
{
    // Beyond some weeks a wait is not worth aligning (and QTimer could not count it anyway).
    constexpr double kLongest = 2'000'000;
    const double seconds = delay.count();
    if (!std::isfinite(seconds) || seconds < 1 || seconds > kLongest || seconds != std::floor(seconds))
        return std::nullopt;
    constexpr std::int64_t kSecond = 1'000'000'000;
    constexpr std::int64_t kMillisecond = 1'000'000;
    const std::int64_t from = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    const std::int64_t target = from + std::int64_t(seconds) * kSecond;
    const std::int64_t nearest = (target + kSecond / 2) / kSecond * kSecond;
    // Rounded up: a timer must not fire before the second it aims at.
    return std::chrono::milliseconds((nearest - from + kMillisecond - 1) / kMillisecond);
}

} // namespace tallyvane::WakeAlignment
