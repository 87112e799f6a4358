#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tallyvane::WeatherBlend {

// The families into which the blend sorts the sources' condition words before it votes. The raw
// values order the families: 0-4 are dry, 5-10 bring precipitation; ties go to the lower value.
enum class ConditionFamily {
    clear = 0,
    partlyCloudy = 1,
    cloudy = 2,
    fog = 3,
    windy = 4,
    drizzle = 5,
    rain = 6,
    heavyRain = 7,
    thunderstorm = 8,
    snow = 9,
    sleet = 10,
};

inline constexpr std::array<ConditionFamily, 11> kAllConditionFamilies { ConditionFamily::clear,
    ConditionFamily::partlyCloudy, ConditionFamily::cloudy, ConditionFamily::fog, ConditionFamily::windy,
    ConditionFamily::drizzle, ConditionFamily::rain, ConditionFamily::heavyRain, ConditionFamily::thunderstorm,
    ConditionFamily::snow, ConditionFamily::sleet };

constexpr int rawValue(ConditionFamily family)
{
    return static_cast<int>(family);
}
constexpr bool isDry(ConditionFamily family)
{
    return rawValue(family) <= rawValue(ConditionFamily::windy);
}
// The family of 0 to 10; no value otherwise.
std::optional<ConditionFamily> conditionFamilyFromRawValue(int raw);

// Sorts a source's own condition text by the first keyword it contains, case-insensitively;
// no family for an empty text, "unknown" or a text without any keyword.
std::optional<ConditionFamily> classify(std::string_view condition);

} // namespace tallyvane::WeatherBlend
