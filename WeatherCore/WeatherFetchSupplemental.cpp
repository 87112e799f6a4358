#include "MeterCore/MeterError.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherClientSteps.h"
#include "WeatherCore/WeatherFetch.h"

namespace tallyvane {

// Apple Weather through its rationing cache; a build without WeatherKit has none.
void WeatherFetch::apple()
{
    if (!requested(WeatherSource::apple))
        return;
    attempt("apple", [&] {
        const auto cache = m_client.appleCache();
        if (!cache)
            throw MeterError::unavailable("Apple Weather is unavailable in this build. Other forecasts remain active.");
        m_result.forecasts.push_back(cache->forecast(m_place, m_stop));
    });
}

// The sources asked with the user's own key, always in the fixed list's order. A source's cache
// answers for it alone; WeatherAPI falls back to a deployment's connector only without a cache.
void WeatherFetch::keyedSources()
{
    for (const WeatherSource source : KeyedWeather::sources()) {
        if (!requested(source))
            continue;
        attempt(std::string(rawValue(source)), [&] {
            if (const auto cache = m_client.keyedCache(source)) {
                m_result.forecasts.push_back(cache->forecast(m_place, m_stop));
                return;
            }
            const auto& connector = m_client.weatherAPIConnector();
            if (source == WeatherSource::weatherAPI && connector) {
                m_result.forecasts.push_back(WeatherClientSteps::weatherAPIForecast(
                    m_client, *connector, m_place, m_client.clock().now(), m_stop));
                return;
            }
            throw MeterError::unavailable(
                std::string(displayName(source)) + " needs your own free key. Other forecasts remain active.");
        });
    }
}

} // namespace tallyvane
