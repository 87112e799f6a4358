#pragma once

#include <string_view>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "WeatherCore/AirQualityReading.h"

// The air-quality answers the connector's formats deliver, besides Open-Meteo's (OpenMeteo.h) and
// the hourly history (USAirQualityCalculator.h). Each body is bounded before it is read; a body
// that is not JSON fails with the JSON reader's error, anything else with a MeterError. Pure.
namespace tallyvane {

namespace OpenWeatherAirQualityParser {
inline constexpr std::size_t kBodyLimit = 64'000;
// OpenWeather's current air pollution inside the connector envelope {"upstreamFetchedAt", "data"}.
AirQualityReading parse(std::string_view body, Date now);
} // namespace OpenWeatherAirQualityParser

namespace CAMSAirQualityParser {
inline constexpr std::size_t kBodyLimit = 32'000;
// CAMS global model metadata and the place's grid cell, then the hourly history read by the US
// AQI calculator; the reading carries the run's provenance.
AirQualityReading parse(std::string_view body, const Place& place, Date now);
} // namespace CAMSAirQualityParser

namespace WeatherMetroAirQualityParser {
inline constexpr std::size_t kBodyLimit = 16'000;
// WeatherMetro's own US AQI for a grid cell near the place.
AirQualityReading parse(std::string_view body, const Place& place, Date now);
} // namespace WeatherMetroAirQualityParser

} // namespace tallyvane
