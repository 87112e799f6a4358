#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tallyvane {

// The sky and precipitation classes every weather view speaks.
enum class WeatherCondition {
    clear,
    mostlyClear,
    partlyCloudy,
    cloudy,
    fog,
    drizzle,
    rain,
    heavyRain,
    thunderstorm,
    snow,
    sleet,
    windy,
    unknown
};

extern const std::array<WeatherCondition, 13> kAllWeatherConditions;

std::string_view rawValue(WeatherCondition condition);
std::optional<WeatherCondition> weatherConditionFromRawValue(std::string_view text); // exact
std::string_view title(WeatherCondition condition);
// The symbol name by day or by night; only the three clear-sky classes differ.
std::string_view symbolName(WeatherCondition condition, bool isDaylight);

// Classifies a service's free condition text by keyword, first match in a fixed order; never
// gives `mostlyClear`, and `unknown` when nothing matches.
WeatherCondition weatherConditionFromText(std::string_view text);

} // namespace tallyvane
