/*
 * Overlays a station's hourly probabilities on a matching Bright Sky forecast, working on a copy
 * so the input stays untouched.
 */
#include "WeatherCore/DWDProbabilityForecast.h"

#include <cmath>

namespace tallyvane {

SourceForecast DWDProbabilityForecast::apply(const SourceForecast& forecast) const
{
    // In seconds: 18 hours times 3600.
    constexpr double kLongestRunDistance = 64'800;
    // The distance is absolute, so a fetch before the run counts too; exactly 18 hours is already
    // refused.
    if (forecast.source != WeatherSource::brightSky || forecast.probabilityStationID != stationID
        || !(std::abs((forecast.fetchedAt - issuedAt).count()) < kLongestRunDistance))
        return forecast;
    SourceForecast result;
    result.source = forecast.source;
    result.fetchedAt = forecast.fetchedAt;
    result.issuedAt = forecast.issuedAt;
    result.station = forecast.station;
    result.stationDistanceMetres = forecast.stationDistanceMetres;
    result.probabilityStationID = forecast.probabilityStationID;
    result.points = forecast.points;
    // A point whose time is not a key in the map keeps the rain chance it came with.
    for (auto& point : result.points) {
        if (const auto found = hourly.find(point.time); found != hourly.end())
            point.rainChance = found->second;
    }
    return result;
}

} // namespace tallyvane
