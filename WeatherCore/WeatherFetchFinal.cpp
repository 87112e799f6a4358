#include "WeatherCore/WeatherClientSteps.h"
#include "WeatherCore/WeatherFetch.h"

namespace tallyvane {

// The configured air-quality service, whatever sources were asked for. A weatherMetro service
// whose schedule is not yet due is skipped as though none were configured.
void WeatherFetch::airQuality(WeatherResult& result) const
{
    const auto& connector = m_client.airQualityConnector();
    if (!connector)
        return;
    bool skipped = false;
    attempt(result, "airQuality", [&] {
        result.airQuality
            = WeatherClientSteps::scheduledAirQuality(m_client, *connector, m_place, m_client.clock().now(), m_stop);
        skipped = !result.airQuality;
    });
    result.airQualityAttempted = !skipped;
}

void WeatherFetch::airport(WeatherResult& result) const
{
    if (!m_includeAirport)
        return;
    attempt(result, "airport",
        [&] { result.airportObservation = m_client.airportObservation(m_place, m_client.clock().now(), m_stop); });
    result.airportAttempted = true;
}

// The global model: GFS only; the parked GDPS is never fetched.
void WeatherFetch::globalModels(WeatherResult& result) const
{
    throwIfCancelled();
    auto& global = m_client.global();
    attempt(
        result, "gfs", [&] { result.forecasts.push_back(global.gfsForecast(m_place, global.clock().now(), m_stop)); });
}

} // namespace tallyvane
