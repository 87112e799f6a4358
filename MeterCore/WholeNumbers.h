#pragma once

#include <cstdint>
#include <optional>

namespace tallyvane {

// A double becomes a whole number only through these: a non-finite value, or one outside the
// 64-bit range, gives no value (the plain conversion is undefined behaviour there). Results are
// integers, so a "-0" can never be shown.

// Halves away from zero: 2.5 -> 3, -2.5 -> -3.
std::optional<std::int64_t> roundedHalfAwayFromZero(double value);
// Toward zero: 2.9 -> 2, -2.9 -> -2.
std::optional<std::int64_t> truncatedTowardZero(double value);

} // namespace tallyvane
