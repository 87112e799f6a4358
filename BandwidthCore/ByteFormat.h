#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallyvane {

// Whether rates are shown in bytes or bits per second.
enum class UnitPreference { bytes, bits };
// A unit chosen by the value, or one fixed step of 1,000.
enum class UnitScale { automatic, kilo, mega, giga };

// A rate split for separate display; joined with one space it reads like ByteFormat::rate.
struct SpeedParts {
    std::string number;
    std::string unit;
    bool operator==(const SpeedParts&) const = default;
};

// The one way byte rates and totals become text anywhere in the program: decimal steps of 1,000,
// bytes or bits, a fixed or automatic unit, and whole numbers on request. Pure; any thread.
namespace ByteFormat {

using UnitList = std::array<std::string_view, 5>;
inline constexpr UnitList bitRates { "bps", "Kbps", "Mbps", "Gbps", "Tbps" };
inline constexpr UnitList byteAmounts { "B", "KB", "MB", "GB", "TB" };
inline constexpr UnitList byteRates { "B/s", "KB/s", "MB/s", "GB/s", "TB/s" };

struct Scaled {
    std::size_t index = 0;
    std::string_view unit;
    double value = 0;
};

// The unit for `value` (negative values and zero count as 0): with `automatic` the first at which
// the value is under 1,000 (at most tera), else the scale's own.
Scaled scaled(double value, const UnitList& units, UnitScale scale);

// Whole when asked, at 100 and above, or for plain bytes and bits; else one decimal from 10 on,
// two below. Halves round away from zero; the decimal separator is always a point.
std::string numberText(double value, std::size_t index, bool wholeNumbers);

// The number, one space and the unit.
std::string withUnit(double value, const UnitList& units, UnitScale scale, bool wholeNumbers);

// "12.3 MB/s" or "98.7 Mbps" (bits are the rate × 8).
std::string rate(UnitPreference preference, UnitScale scale, bool wholeNumbers, double bytesPerSecond);
SpeedParts speedParts(UnitPreference preference, UnitScale scale, bool wholeNumbers, double bytesPerSecond);

// "1.50 GB", always with the automatic unit.
std::string total(std::int64_t bytes, bool wholeNumbers);

// The current rate as the bandwidth item's tooltip writes it. In bits: "%.1f Mb/s" from 1,000,000
// bit/s on, else "%.0f Kb/s" ("992 Kb/s", "1.0 Mb/s"). In bytes: the decimal byte count of the
// whole bytes and "/s" ("2.00 MB/s"). "—" for a negative, infinite or NaN rate.
std::string currentRate(UnitPreference preference, double bytesPerSecond);

} // namespace ByteFormat

} // namespace tallyvane
