#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "WeatherCore/ForecastPoint.h"
#include "WeatherCore/PublicWeatherAlert.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherServiceConfiguration.h"

// The parsers of the three public forecast services that answer in JSON without a key. Each
// serves twice: as the body check of the cached GET and to read the body the GET returns. Pure;
// the reading rules are those of WeatherParserReading.h. A body that is not JSON fails with the
// JSON reader's own error; every other failure is a MeterError.
namespace tallyvane::WeatherParser {

SourceForecast metNorway(std::string_view body, Date fetchedAt);
std::optional<ForecastPoint> metNorwayPoint(const nlohmann::json& entry);

SourceForecast brightSky(std::string_view body, Date fetchedAt);
// recordsByTime: the chosen station's records by time, the first record of a time winning.
std::optional<ForecastPoint> brightSkyPoint(
    const nlohmann::json& record, const std::map<Date, const nlohmann::json*>& recordsByTime);

SourceForecast nws(std::string_view body, Date fetchedAt);
std::optional<ForecastPoint> nwsPeriod(const nlohmann::json& period);
// Alerts that have expired by `now` are left out; `nwsHost` is the only host an alert's link may
// name.
std::vector<PublicWeatherAlert> nwsAlerts(
    std::string_view body, Date now, const std::string& nwsHost = WeatherServiceConfiguration {}.nwsHost);
std::optional<PublicWeatherAlert> nwsAlert(const nlohmann::json& feature, Date now, const std::string& nwsHost);
// The URL itself when it is https on exactly the NWS host, else none.
std::optional<std::string> nwsAlertURL(std::string_view url, const std::string& nwsHost);

} // namespace tallyvane::WeatherParser
