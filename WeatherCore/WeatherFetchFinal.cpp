#include "WeatherCore/WeatherClientSteps.h"
#include "WeatherCore/WeatherFetch.h"

namespace tallyvane {

// The configured air-quality service, whatever sources were asked for. A weatherMetro service
// whose schedule is not yet due is skipped as though none were configured.
void WeatherFetch::airQuality()
{
    const auto& connector = m_client.airQualityConnector();
    if (!connector)
        return;
    bool skipped = false;
    attempt("airQuality", [&] {
        m_result.airQuality
            = WeatherClientSteps::scheduledAirQuality(m_client, *connector, m_place, m_client.clock().now(), m_stop);
        skipped = !m_result.airQuality;
    });
    m_result.airQualityAttempted = !skipped;
}

void WeatherFetch::airport()
{
    if (!m_includeAirport)
        return;
    attempt("airport",
        [&] { m_result.airportObservation = m_client.airportObservation(m_place, m_client.clock().now(), m_stop); });
}

// The global model: GFS only; the parked GDPS is never fetched.
void WeatherFetch::globalModels()
{
    throwIfCancelled();
    auto& global = m_client.global();
    attempt("gfs", [&] { m_result.forecasts.push_back(global.gfsForecast(m_place, global.clock().now(), m_stop)); });
}

} // namespace tallyvane
