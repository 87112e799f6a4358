#pragma once

#include <stop_token>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "WeatherCore/AirQualityConnector.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherAPIConnector.h"
#include "WeatherCore/WeatherClient.h"

// Fetch steps that go through the weather client's cached GET with their parser as the body
// check, so an answer that does not parse is neither stored nor served. Errors of the GET and of
// the parsers pass through unchanged.
namespace tallyvane::WeatherClientSteps {

// The openMeteo source: hourly forecast, time-to-live 3,600 s.
SourceForecast openMeteoForecast(WeatherClient& client, const Place& place, Date now, std::stop_token stop = {});

// The weatherAPI source through a deployment's connector, without a user key; time-to-live
// 3,600 s. Throws MeterError::invalid("WeatherAPI location") for an invalid place.
SourceForecast weatherAPIForecast(WeatherClient& client, const WeatherAPIConnector& connector, const Place& place,
    Date now, std::stop_token stop = {});

// The air-quality step; time-to-live 3,600 s. Throws MeterError::invalid("air-quality location")
// for an invalid place, before any request.
AirQualityReading airQuality(WeatherClient& client, const AirQualityConnector& connector, const Place& place, Date now,
    std::stop_token stop = {});

// The air-quality step as the fetch runs it. The weatherMetro format is rationed through the
// client's schedule: skipped (none) while its key is scheduled later than now, otherwise asked at
// most every 300 s after a failure and every 3,600 s after a success. Other formats always ask.
std::optional<AirQualityReading> scheduledAirQuality(WeatherClient& client, const AirQualityConnector& connector,
    const Place& place, Date now, std::stop_token stop = {});

} // namespace tallyvane::WeatherClientSteps
