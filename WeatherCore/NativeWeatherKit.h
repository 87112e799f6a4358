#pragma once

#include <stop_token>
#include <string>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Clock.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherKitService.h"

// The apple source: the hourly forecast of the weather service from the start of the current hour
// to ten days on, refused unless it is current, with the service's attribution.
namespace tallyvane::NativeWeatherKit {

inline constexpr const char* kUnavailable = "Apple returned no current forecast. Other sources remain available.";

// Throws MeterError::invalid("WeatherKit location") for an invalid place,
// MeterError::unavailable(kUnavailable) for a forecast that is not current, and the service's own
// errors unchanged.
SourceForecast forecast(const Place& place, WeatherKitService& service, const Clock& clock, std::stop_token stop = {});
ForecastPoint point(const WeatherKitHour& hour);
std::string conditionWord(WeatherKitCondition condition);

} // namespace tallyvane::NativeWeatherKit
