#pragma once

#include <array>
#include <optional>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// Every forecast source the program knows. The raw value is the stable identifier: stored
// records, issue keys, settings, cache file names and key accounts all use it.
enum class WeatherSource {
    metNorway,
    brightSky,
    nws,
    gdps,
    gfs,
    apple,
    weatherAPI,
    pirateWeather,
    visualCrossing,
    openMeteo
};

// Declaration order; also the order in which the consensus takes the sources.
inline constexpr std::array<WeatherSource, 10> kAllWeatherSources { WeatherSource::metNorway, WeatherSource::brightSky,
    WeatherSource::nws, WeatherSource::gdps, WeatherSource::gfs, WeatherSource::apple, WeatherSource::weatherAPI,
    WeatherSource::pirateWeather, WeatherSource::visualCrossing, WeatherSource::openMeteo };

std::string_view rawValue(WeatherSource source);
std::optional<WeatherSource> weatherSourceFromRawValue(std::string_view text); // exact, case-sensitive
std::string_view displayName(WeatherSource source);
std::string_view modelDescription(WeatherSource source);
// The provider's public page, an absolute HTTPS address.
std::string_view legalURL(WeatherSource source);
// Used without a key or a switch: metNorway, brightSky, nws, gfs, openMeteo.
bool isAutomatic(WeatherSource source);
const std::set<WeatherSource>& automaticWeatherSources();
// How long after fetchedAt a forecast of the source stays usable.
Seconds freshnessWindow(WeatherSource source);

void to_json(nlohmann::json& j, WeatherSource source);
// Anything but one of the ten raw values fails.
void from_json(const nlohmann::json& j, WeatherSource& source);

} // namespace tallyvane
