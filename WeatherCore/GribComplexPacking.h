#pragma once

#include <cstdint>
#include <string_view>

// Complex packing with spatial differencing (GRIB2 data representation template 5.3), the packing
// NOAA writes GFS 0.25° fields and the filter's subsets in.
namespace tallyvane::GribComplexPacking {

inline constexpr std::size_t kSectionBytes = 49;

// The reconstructed integer X of point `k` of a field of `points` values, from section 5 (49 bytes)
// and section 7 of one message, both starting at their length octets; the value is then
// (X × 2^E + R) × 10^(−D) as for simple packing. Every group before point k is unpacked, since the
// differencing chains each value to the ones before it. Accepts general group splitting without
// missing values, first- or second-order differencing and 1 to 4 octets of extra descriptors.
// Throws MeterError::invalid("GFS packed values") for anything else, for group tables that do not
// add up to `points`, and for tables or values that need more bits than section 7 holds.
std::int64_t integerAt(std::string_view packing, std::string_view data, std::uint64_t points, std::uint64_t k);

} // namespace tallyvane::GribComplexPacking
