#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherClientSteps.h"
#include "WeatherCore/WeatherFetch.h"

namespace tallyvane {

// Apple Weather through its rationing cache; a build without WeatherKit has none.
void WeatherFetch::apple(WeatherResult& result) const
{
    if (!requested(WeatherSource::apple))
        return;
    attempt(result, "apple", [&] {
        const auto cache = m_client.appleCache();
        if (!cache)
            throw MeterError::unavailable("Apple Weather is unavailable in this build. Other forecasts remain active.");
        result.forecasts.push_back(cache->forecast(m_place, m_stop));
    });
}

// A source asked with the user's own key. Its cache answers for it alone; WeatherAPI falls back to
// a deployment's connector only without a cache.
void WeatherFetch::keyedSource(WeatherSource source, WeatherResult& result) const
{
    if (!requested(source))
        return;
    attempt(result, std::string(rawValue(source)), [&] {
        if (const auto cache = m_client.keyedCache(source)) {
            result.forecasts.push_back(cache->forecast(m_place, m_stop));
            return;
        }
        const auto& connector = m_client.weatherAPIConnector();
        if (source == WeatherSource::weatherAPI && connector) {
            result.forecasts.push_back(
                WeatherClientSteps::weatherAPIForecast(m_client, *connector, m_place, m_client.clock().now(), m_stop));
            return;
        }
        throw MeterError::unavailable(
            std::string(displayName(source)) + " needs your own free key. Other forecasts remain active.");
    });
}

} // namespace tallyvane
