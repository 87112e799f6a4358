#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/ForecastPoint.h"
#include "WeatherCore/PublicWeatherAlert.h"
#include "WeatherCore/WeatherProviderAttribution.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

// One source's forecast for one place.
struct SourceForecast {
    WeatherSource source = WeatherSource::metNorway;
    Date fetchedAt {}; // when the answer was received; every freshness rule counts from here
    std::optional<Date> issuedAt {}; // the source's own issue or model-run time
    std::optional<std::string> station {};
    std::optional<double> stationDistanceMetres {};
    std::vector<ForecastPoint> points {}; // in the source's own order
    std::optional<std::string> probabilityStationID {}; // station whose rain probabilities were merged in
    // Absent when the source gives no alerts at all; empty when it does and there are none.
    std::optional<std::vector<PublicWeatherAlert>> alerts {};
    std::optional<std::string> coverage {}; // what the source supplies and omits
    std::optional<Date> validUntil {}; // not current at or after it
    std::optional<WeatherProviderAttribution> providerAttribution {};
    std::optional<AirQualityReading> airQuality {};

    bool operator==(const SourceForecast&) const = default;

    // The one freshness rule: never for gdps; fetched at most 300 s ahead and less than the
    // source's window ago; before validUntil; a gfs forecast also issued less than 12 hours ago.
    bool isCurrent(Date now) const;
    // When the forecast stops being usable; a gfs forecast without an issue time expired long ago.
    Date expiresAt() const;
};

void to_json(nlohmann::json& j, const SourceForecast& forecast);
// "source", "fetchedAt" and "points" are required; a source outside the ten fails.
void from_json(const nlohmann::json& j, SourceForecast& forecast);

} // namespace tallyvane
