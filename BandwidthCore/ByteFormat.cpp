/*
 * Turns byte counts and rates into text in two stages: scaled picks a unit and divides the value
 * down to it, then numberText chooses the decimals from the size of the result. The rate and total
 * functions differ in the unit list and scale they pass in, and currentRate applies its own fixed
 * layout for bits. Nothing here keeps state.
 */
#include "BandwidthCore/ByteFormat.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace tallyvane::ByteFormat {

namespace {

constexpr double kStep = 1000;

} // namespace

Scaled scaled(double value, const UnitList& units, UnitScale scale)
{
    // The comparison is false for NaN as well as for negatives, so both become 0 before any
    // division.
    double v = value > 0 ? value : 0; // NaN too
    std::size_t index = 0;
    const std::size_t last = units.size() - 1;
    if (scale == UnitScale::automatic) {
        // Stopping at the last index keeps huge values in the largest unit: 1,500,000 becomes 1.5
        // at index 2, while 5e15 becomes 5000 at index 4.
        while (v >= kStep && index < last) {
            v /= kStep;
            ++index;
        }
    } else {
        // The enumerator's position is the number of divisions: kilo is 1, mega 2, giga 3.
        const auto steps = std::min<std::size_t>(std::size_t(scale), last);
        for (; index < steps; ++index)
            v /= kStep;
    }
    return { index, units[index], v };
}

// The decimals depend on the value before rounding, so 9.999 prints as "10.00" and 99.96 as
// "100.0". Rounding with std::round first matters for exact halves, which fmt alone would take to
// the even neighbour: 2.5 gives 3, not 2.
std::string numberText(double value, std::size_t index, bool wholeNumbers)
{
    // fmt is locale-independent, unlike printf.
    if (wholeNumbers || value >= 100 || index == 0)
        return fmt::format("{:.0f}", std::round(value));
    if (value >= 10)
        return fmt::format("{:.1f}", value);
    return fmt::format("{:.2f}", value);
}

std::string withUnit(double value, const UnitList& units, UnitScale scale, bool wholeNumbers)
{
    const auto chosen = scaled(value, units, scale);
    return fmt::format("{} {}", numberText(chosen.value, chosen.index, wholeNumbers), chosen.unit);
}

std::string rate(UnitPreference preference, UnitScale scale, bool wholeNumbers, double bytesPerSecond)
{
    if (preference == UnitPreference::bits)
        return withUnit(bytesPerSecond * 8, bitRates, scale, wholeNumbers);
    // The byte list has no "/s" of its own, so it is added here; bitRates already names a rate.
    return withUnit(bytesPerSecond, byteAmounts, scale, wholeNumbers) + "/s";
}

SpeedParts speedParts(UnitPreference preference, UnitScale scale, bool wholeNumbers, double bytesPerSecond)
{
    const bool bits = preference == UnitPreference::bits;
    // byteRates carries the "/s" inside the unit, which keeps number and unit together equal to
    // the text from rate.
    const auto chosen = scaled(bits ? bytesPerSecond * 8 : bytesPerSecond, bits ? bitRates : byteRates, scale);
    return { numberText(chosen.value, chosen.index, wholeNumbers), std::string(chosen.unit) };
}

std::string total(std::int64_t bytes, bool wholeNumbers)
{
    return withUnit(double(bytes), byteAmounts, UnitScale::automatic, wholeNumbers);
}

std::string currentRate(UnitPreference preference, double bytesPerSecond)
{
    if (!std::isfinite(bytesPerSecond) || bytesPerSecond < 0)
        return "\u2014";
    // Without the addition, a negative zero would print as "-0 Kb/s" in the bits branch.
    const double rate = bytesPerSecond + 0.0; // -0 reads as 0
    if (preference == UnitPreference::bits) {
        const double bits = rate * 8;
        return bits >= 1e6 ? fmt::format("{:.1f} Mb/s", bits / 1e6) : fmt::format("{:.0f} Kb/s", bits / 1e3);
    }
    constexpr double kLargest = 0x1p63; // the first double past the largest 64-bit integer
    // Converting a double of 2^63 or more to a 64-bit integer is undefined, so such rates are
    // capped first; the test includes 2^63 because that value itself does not fit.
    const auto bytes = rate >= kLargest ? std::numeric_limits<std::int64_t>::max() : std::int64_t(rate);
    return total(bytes, false) + "/s";
}

} // namespace tallyvane::ByteFormat
