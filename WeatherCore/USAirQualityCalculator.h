#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/USAirQualityEstimate.h"

namespace tallyvane::USAirQualityCalculator {

inline constexpr std::string_view revision = USAirQualityEstimate::currentRevision;
inline constexpr std::string_view methodology
    = "US EPA May 2026 breakpoints. PM2.5/PM10: 24-hour averages; O₃/CO: 8-hour averages; NO₂/SO₂: "
      "latest hour, with EPA high-pollution ozone and sulphur rules.";

// The breakpoint tables, in table order.
enum class Component { pm25, pm10, co, no2, so2, ozone8, ozone1 };
inline constexpr std::size_t kComponentCount = 7;
inline constexpr std::size_t kBandCount = 6;

struct ConcentrationRange {
    double low = 0;
    double high = 0;
};

struct IndexBand {
    int low = 0;
    int high = 0;
};

inline constexpr std::array<IndexBand, kBandCount> indexBands
    = { { { 0, 50 }, { 51, 100 }, { 101, 150 }, { 151, 200 }, { 201, 300 }, { 301, 500 } } };

// Row i of a component maps onto indexBands[i]; an absent row has no concentration range, and a
// list may be shorter than the bands (8-hour ozone stops at 300).
using BreakpointRows = std::vector<std::optional<ConcentrationRange>>;

// The table, built once on first use and read-only afterwards.
const std::array<BreakpointRows, kComponentCount>& breakpoints();

// The sub-index of a concentration in the component's unit, truncated to the table's precision.
// Absent when no row holds it (below 1-hour ozone's first row, above 8-hour ozone's last); above
// the last row of the other tables the top band's line continues past 500. Throws MeterError
// invalid "US AQI concentration" for a negative, non-finite or over-1,000,000 value.
std::optional<int> subIndex(Component component, double concentration);

// One hour of measurements: pollutant key ("pm2_5", "pm10", "co", "o3", "no2", "so2") to µg/m³.
using HourlyComponents = std::map<std::string, double, std::less<>>;

// Mean of `key` over the last `hours` records (oldest first), divided by `hours` even when fewer
// records exist; a record without the key adds nothing. NaN for fewer than one hour.
double average(std::string_view key, int hours, const std::vector<HourlyComponents>& records);

// Reads a body of 24 to 27 hourly pollutant records and returns a reading whose usAQI is computed
// from the newest 24 complete hours. Throws MeterError (invalid or unavailable, with the
// sentences the views show); a body that is not JSON throws the JSON reader's own error. The
// place, when given, must lie within 0.015 degrees of the body's coordinate.
AirQualityReading estimate(std::string_view body, const std::optional<Place>& place, Date now);

} // namespace tallyvane::USAirQualityCalculator
