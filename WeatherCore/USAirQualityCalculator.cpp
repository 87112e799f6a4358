/*
 * Turns hourly pollutant concentrations into US AQI sub-indices. The average over the latest hours
 * is taken first, in the caller's units; once converted to the component's unit, it goes to
 * subIndex, which truncates it, finds its breakpoint row and interpolates within the index band of
 * the same position. The breakpoint table is shared, read-only state built on first use.
 */
#include "WeatherCore/USAirQualityCalculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"

namespace tallyvane::USAirQualityCalculator {

namespace {

constexpr double kMaximumConcentration = 1'000'000.0;

// Steps of 0.1 µg/m³, 1 µg/m³, 0.1 ppm, 1 ppb, 1 ppb, 0.001 ppm, 0.001 ppm.
constexpr std::array<double, kComponentCount> kTruncationFactors = { 10, 1, 10, 1, 1, 1000, 1000 };

// Lists follow the order of Component, because subIndex uses the enum value as the position here
// and in kTruncationFactors.
std::array<BreakpointRows, kComponentCount> makeBreakpoints()
{
    using R = ConcentrationRange;
    // Placeholder rows keep positions aligned with indexBands: the first real 1-hour ozone row
    // sits at position 2 and so maps to 101-150.
    const std::optional<R> none;
    return { {
        { R { 0.0, 9.0 }, R { 9.1, 35.4 }, R { 35.5, 55.4 }, R { 55.5, 125.4 }, R { 125.5, 225.4 },
            R { 225.5, 325.4 } }, // pm25, µg/m³
        { R { 0, 54 }, R { 55, 154 }, R { 155, 254 }, R { 255, 354 }, R { 355, 424 }, R { 425, 604 } }, // pm10
        { R { 0.0, 4.4 }, R { 4.5, 9.4 }, R { 9.5, 12.4 }, R { 12.5, 15.4 }, R { 15.5, 30.4 },
            R { 30.5, 50.4 } }, // co, ppm
        { R { 0, 53 }, R { 54, 100 }, R { 101, 360 }, R { 361, 649 }, R { 650, 1249 }, R { 1250, 2049 } }, // no2
        { R { 0, 35 }, R { 36, 75 }, R { 76, 185 }, R { 186, 304 }, R { 305, 604 }, R { 605, 1004 } }, // so2
        { R { 0.000, 0.054 }, R { 0.055, 0.070 }, R { 0.071, 0.085 }, R { 0.086, 0.105 },
            R { 0.106, 0.200 } }, // ozone8, ppm
        { none, none, R { 0.125, 0.164 }, R { 0.165, 0.204 }, R { 0.205, 0.404 }, R { 0.405, 0.604 } }, // ozone1
    } };
}

} // namespace

const std::array<BreakpointRows, kComponentCount>& breakpoints()
{
    static const auto table = makeBreakpoints();
    return table;
}

std::optional<int> subIndex(Component component, double concentration)
{
    if (!std::isfinite(concentration) || concentration < 0 || concentration > kMaximumConcentration)
        throw MeterError::invalid("US AQI concentration");
    const auto index = static_cast<std::size_t>(component);
    const double factor = kTruncationFactors[index];
    // The addend keeps a value a rounding error below a step on that step (9.1 stays 9.1).
    const double x = std::floor(concentration * factor + 0.000000001) / factor;
    const auto& rows = breakpoints()[index];

    // Rows leave gaps such as 9.0 to 9.1, which truncation closes: a PM2.5 mean of 9.07 becomes
    // 9.0 and falls in the first row.
    std::optional<std::size_t> band;
    for (std::size_t i = 0; i < rows.size() && !band; ++i) {
        if (rows[i] && rows[i]->low <= x && x <= rows[i]->high)
            band = i;
    }
    if (!band) {
        if (component == Component::ozone8 || rows.empty() || !rows.back() || x < rows.back()->low)
            return std::nullopt;
        band = rows.size() - 1; // the top band's line continues beyond its high end
    }
    const auto& range = *rows[*band];
    const auto& bands = indexBands[*band];
    // Linear interpolation: PM2.5 of 20.0 lies in 9.1-35.4, so 51 + 10.9 × 49 / 26.3 is about
    // 71.3, giving 71. Beyond the top row the same line runs on: 400 gives 649.
    const double value = bands.low + (x - range.low) * (double(bands.high - bands.low) / (range.high - range.low));
    // std::round takes halves away from zero; x is bounded, so the value always converts.
    const auto rounded = checkedInteger(std::round(value));
    if (!rounded)
        return std::nullopt;
    return static_cast<int>(*rounded);
}

double average(std::string_view key, int hours, const std::vector<HourlyComponents>& records)
{
    if (hours < 1)
        return std::numeric_limits<double>::quiet_NaN();
    // The cap keeps the start iterator from moving before begin() when there are fewer records
    // than hours.
    const std::size_t taken = std::min(records.size(), static_cast<std::size_t>(hours));
    double sum = 0;
    for (auto it = records.end() - static_cast<std::ptrdiff_t>(taken); it != records.end(); ++it) {
        if (const auto found = it->find(key); found != it->end())
            sum += found->second;
    }
    // Missing hours pull the mean down: three records of 8 averaged over 8 hours give 3, not 8.
    return sum / hours;
}

} // namespace tallyvane::USAirQualityCalculator
