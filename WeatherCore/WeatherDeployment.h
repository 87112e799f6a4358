#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "MeterCore/SecretStore.h"
#include "WeatherCore/AirQualityConnector.h"
#include "WeatherCore/WeatherAPIConnector.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane::WeatherDeployment {

// Which optional weather services this build can use. The switches are compiled into the
// program (see WeatherDeploymentInfo.cpp), so nothing a user can write redirects a connector;
// they are read by fixed rules, and a value of the wrong kind turns its switch off.
using Value = std::variant<bool, std::string>;
using Info = std::map<std::string, Value, std::less<>>;

inline constexpr std::string_view kWeatherKitEnabled = "SkyloamWeatherKitEnabled";
inline constexpr std::string_view kWeatherAPIEndpoint = "SkyloamWeatherAPIEndpoint";
inline constexpr std::string_view kAirQualityEndpoint = "SkyloamAirQualityEndpoint";
inline constexpr std::string_view kAirQualityProvider = "SkyloamAirQualityProvider";

// This build's switches.
const Info& buildInfo();

// A Boolean as it is; a text is on when its upper-cased form is "YES"; anything else is off.
bool weatherKitEnabled(const Info& info = buildInfo());
// "open-meteo" or "weathermetro" exactly; anything else reads the CAMS hourly history.
AirQualityConnector::Format airQualityProvider(const Info& info = buildInfo());
// A connector for an endpoint text the connector accepts (https, a host, no user, query or
// fragment); none otherwise, without a message.
std::optional<WeatherAPIConnector> weatherAPIConnector(const Info& info = buildInfo());
std::optional<AirQualityConnector> airQualityConnector(const Info& info = buildInfo());
// The automatic sources, apple with WeatherKit, weatherAPI with its connector, and each keyed
// source whose key the store holds. The keyring is asked on every call; gdps is never deployed.
std::set<WeatherSource> deployedSources(SecretStore& keys, const Info& info = buildInfo());

} // namespace tallyvane::WeatherDeployment
