/*
 * Wires the program's weather client together from its caches, key readers and connectors. Each
 * keyed source gets its own forecast cache with a gate and a loader over the shared secret store;
 * the map of these caches and the public models' client are then moved into the client that is
 * returned.
 */
#include "Tallyvane/Model/AppWeatherClient.h"

#include <map>
#include <string>

#include "Tallyvane/Model/LocaleTime.h"
#include "WeatherCore/GlobalForecastClient.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherDeployment.h"
#include "WeatherCore/WeatherKeys.h"

namespace tallyvane {

std::shared_ptr<WeatherClient> makeAppWeatherClient(
    const std::optional<std::filesystem::path>& cacheFolder, const Clock& clock, std::shared_ptr<SecretStore> keys)
{
    // Gives a path under the cache folder, or nullopt without one. It captures the parameter by
    // reference, so it must not outlive this call.
    const auto file
        = [&](const std::string& name) { return cacheFolder ? std::optional(*cacheFolder / name) : std::nullopt; };
    std::map<WeatherSource, std::shared_ptr<SupplementalForecastCache>> keyed;
    // One session serves the loaders of all keyed sources.
    const auto session = KeyedWeather::makeSession();
    for (const WeatherSource source : KeyedWeather::sources()) {
        const auto budget = KeyedWeather::callBudget(source);
        // Both closures hold the shared pointer by value, so the secret store lives as long as a
        // cache that may still ask it.
        auto gate = [keys, source] { return WeatherKeys::hasKey(*keys, source); };
        auto readKey = [keys, source] { return WeatherKeys::key(*keys, source); };
        keyed.emplace(source,
            std::make_shared<SupplementalForecastCache>(source,
                file("keyed-" + std::string(rawValue(source)) + ".json"), clock, budget.monthlyLimit, std::move(gate),
                budget.minimumIntervalSeconds, KeyedWeather::loader(source, std::move(readKey), session, clock)));
    }
    // The public models' client, whose cool-down names its end in the locale's short time.
    auto global = std::make_shared<GlobalForecastClient>(file("global-weather.json"), Clock::system(),
        GlobalForecastClient::Transport {}, 1.0, WeatherServiceConfiguration {}, GlobalForecastClient::Wait {},
        Calendar::current(), [](Date date) { return LocaleTime::shortTime(date); });
    return std::make_shared<WeatherClient>(file("http-weather.json"), clock, WeatherClient::Transport {}, nullptr,
        std::move(keyed), WeatherServiceConfiguration {}, WeatherDeployment::weatherAPIConnector(),
        WeatherDeployment::airQualityConnector(), std::move(global));
}

} // namespace tallyvane
