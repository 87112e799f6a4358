/*
 * Reads the deployment switches out of an Info map and derives from them the connectors and the
 * set of usable sources. The readers go through lookup, which gives null for a missing key, so an
 * absent switch ends in a default instead of an error.
 */
#include "WeatherCore/WeatherDeployment.h"

#include "MeterCore/Utf8Text.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherKeys.h"

namespace tallyvane::WeatherDeployment {

namespace {
const Value* lookup(const Info& info, std::string_view key)
{
    const auto it = info.find(key);
    return it == info.end() ? nullptr : &it->second;
}

// Null for a missing key and equally for a Boolean value. The pointer refers into the map and
// lasts only as long as the entry.
const std::string* text(const Info& info, std::string_view key)
{
    const Value* value = lookup(info, key);
    return value ? std::get_if<std::string>(value) : nullptr;
}

// Builds a connector from an endpoint text; a refused endpoint simply means no connector.
template <class Connector, class... Rest>
std::optional<Connector> connectorFor(const Info& info, std::string_view key, Rest... rest)
{
    const std::string* endpoint = text(info, key);
    if (!endpoint)
        return std::nullopt;
    // Only MeterError is taken as a refusal; other exceptions pass on to the caller.
    try {
        return Connector(*endpoint, rest...);
    } catch (const MeterError&) {
        return std::nullopt;
    }
}
} // namespace

bool weatherKitEnabled(const Info& info)
{
    const Value* value = lookup(info, kWeatherKitEnabled);
    if (!value)
        return false;
    if (const bool* flag = std::get_if<bool>(value))
        return *flag;
    // The variant holds either a bool or a string, so std::get cannot throw here. The text "yes"
    // turns the switch on, the text "true" does not.
    return Utf8Text::asciiUppercase(std::get<std::string>(*value)) == "YES";
}

AirQualityConnector::Format airQualityProvider(const Info& info)
{
    const std::string* provider = text(info, kAirQualityProvider);
    if (provider && *provider == "open-meteo")
        return AirQualityConnector::Format::openMeteo;
    if (provider && *provider == "weathermetro")
        return AirQualityConnector::Format::weatherMetro;
    return AirQualityConnector::Format::camsHourlyHistory;
}

std::optional<WeatherAPIConnector> weatherAPIConnector(const Info& info)
{
    return connectorFor<WeatherAPIConnector>(info, kWeatherAPIEndpoint);
}

std::optional<AirQualityConnector> airQualityConnector(const Info& info)
{
    return connectorFor<AirQualityConnector>(info, kAirQualityEndpoint, airQualityProvider(info));
}

std::set<WeatherSource> deployedSources(SecretStore& keys, const Info& info)
{
    std::set<WeatherSource> sources = automaticWeatherSources();
    if (weatherKitEnabled(info))
        sources.insert(WeatherSource::apple);
    // The connector is built only to see whether its endpoint is accepted, and then dropped.
    if (weatherAPIConnector(info))
        sources.insert(WeatherSource::weatherAPI);
    for (const WeatherSource source : KeyedWeather::sources()) {
        if (WeatherKeys::hasKey(keys, source))
            sources.insert(source);
    }
    return sources;
}

} // namespace tallyvane::WeatherDeployment
