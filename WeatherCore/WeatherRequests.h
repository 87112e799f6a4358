#pragma once

#include <string>
#include <string_view>

#include "MeterCore/Date.h"
#include "WeatherCore/WeatherServiceConfiguration.h"

// The request addresses of the forecast services that need no key. Coordinates are written with
// a point and a minus sign whatever the process locale.
namespace tallyvane::WeatherRequests {

// "lat=%.4f&lon=%.4f"
std::string coordinateQuery(double latitude, double longitude);

std::string metNorwayURL(double latitude, double longitude, const WeatherServiceConfiguration& services = {});
// Ten days from the start of the current UTC day.
std::string brightSkyURL(double latitude, double longitude, Date now, const WeatherServiceConfiguration& services = {});

// The NWS covers 18...72 °N, 180...60 °W, bounds included; elsewhere it is not asked at all.
bool isInNWSRegion(double latitude, double longitude);
std::string nwsPointsURL(double latitude, double longitude, const WeatherServiceConfiguration& services = {});
std::string nwsAlertsURL(double latitude, double longitude, const WeatherServiceConfiguration& services = {});
// The hourly forecast address the points answer names, which must lie on the NWS host. Throws the
// JSON reader's error for a body that is not JSON and MeterError::unavailable("NWS does not cover
// this location.") for any other answer.
std::string nwsHourlyURL(std::string_view pointsBody, const WeatherServiceConfiguration& services = {});

} // namespace tallyvane::WeatherRequests
