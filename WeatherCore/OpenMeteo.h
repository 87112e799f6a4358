#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherServiceConfiguration.h"

// The Open-Meteo forecast (the openMeteo source) and current air quality: request addresses and
// parsers. Pure. A body that is not JSON fails with the JSON reader's error, anything else that
// is wrong with a MeterError.
namespace tallyvane::OpenMeteo {

inline constexpr std::string_view homeURL = "https://open-meteo.com/";
inline constexpr std::size_t kAirQualityBodyLimit = 64'000;

// "latitude=%.2f&longitude=%.2f"
std::string coordinateItems(double latitude, double longitude);
std::string forecastURL(double latitude, double longitude, const WeatherServiceConfiguration& services = {});
// The query of the current air-quality request, which the air-quality connector also sends.
std::string airQualityQuery(double latitude, double longitude);
std::string airQualityURL(double latitude, double longitude, const WeatherServiceConfiguration& services = {});

// Hours from the current UTC hour to 240 hours on, in the answer's order; 1 to 240 distinct ones.
SourceForecast parseForecast(std::string_view body, Date fetchedAt, Date now);
// The current US AQI as the service states it, for a grid point within half a degree of the place,
// at most two hours old.
AirQualityReading parseAirQuality(std::string_view body, const Place& place, Date now);

// The condition word of a WMO weather code; "Unknown" for a code outside the table.
std::string condition(std::int64_t code);
// The member when it is an array, else an empty array.
const nlohmann::json& series(std::string_view key, const nlohmann::json& object);
// The member read leniently within 0...100,000.
std::optional<double> concentration(std::string_view key, const nlohmann::json& object);

} // namespace tallyvane::OpenMeteo
