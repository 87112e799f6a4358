#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

namespace tallyvane::PollWait {

using TimePoint = std::chrono::steady_clock::time_point;

// The earlier of two optional instants; none only when both are none.
inline std::optional<TimePoint> earliest(std::optional<TimePoint> a, std::optional<TimePoint> b)
{
    if (!a || !b)
        return a ? a : b;
    return std::min(*a, *b);
}

// poll(2)'s time-out in milliseconds until `due` (rounded up), -1 (forever) without one.
inline int timeout(std::optional<TimePoint> due, TimePoint now)
{
    if (!due)
        return -1;
    if (*due <= now)
        return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    return int(std::min<decltype(wait)>(wait, INT_MAX));
}

} // namespace tallyvane::PollWait
