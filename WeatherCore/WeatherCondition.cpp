/*
 * Holds the raw text, title and symbols of the weather conditions in one table and sorts free text
 * into a condition by keyword. The accessors find their row by using the enumerator's number as an
 * index, while the raw-value lookup searches the same table the other way. Free text takes a
 * separate path through an ordered rule list, where the first hit wins.
 */
#include "WeatherCore/WeatherCondition.h"

#include <initializer_list>
#include <string>

#include "MeterCore/Utf8Text.h"
#include "MeterCore/EnumRawValues.h"

namespace tallyvane {

namespace {

struct ConditionRow {
    std::string_view raw;
    std::string_view title;
    std::string_view daySymbol;
    std::string_view nightSymbol;
};

// Rows stand in the order of the enumerators, because row() indexes by their number: fog is 4 and
// must be the fifth row. A new enumerator needs its row at the same position.
constexpr std::array<ConditionRow, 13> kConditions { {
    { "clear", "Clear", "sun.max.fill", "moon.stars.fill" },
    { "mostlyClear", "Mostly Clear", "sun.min.fill", "moon.stars.fill" },
    { "partlyCloudy", "Partly Cloudy", "cloud.sun.fill", "cloud.moon.fill" },
    { "cloudy", "Cloudy", "cloud.fill", "cloud.fill" },
    { "fog", "Fog", "cloud.fog.fill", "cloud.fog.fill" },
    { "drizzle", "Drizzle", "cloud.drizzle.fill", "cloud.drizzle.fill" },
    { "rain", "Rain", "cloud.rain.fill", "cloud.rain.fill" },
    { "heavyRain", "Heavy Rain", "cloud.heavyrain.fill", "cloud.heavyrain.fill" },
    { "thunderstorm", "Thunderstorm", "cloud.bolt.rain.fill", "cloud.bolt.rain.fill" },
    { "snow", "Snow", "cloud.snow.fill", "cloud.snow.fill" },
    { "sleet", "Sleet", "cloud.sleet.fill", "cloud.sleet.fill" },
    { "windy", "Windy", "wind", "wind" },
    { "unknown", "Unknown", "questionmark.circle", "questionmark.circle" },
} };

// One hit among the keywords is enough for the rule. They are matched against lower-cased text, so
// a keyword with a capital would never match.
struct KeywordRule {
    std::initializer_list<std::string_view> keywords;
    WeatherCondition condition;
};

// Order decides: thunder beats any precipitation, sleet and snow beat rain, "partly"/"fair" are
// tested before "cloud".
const std::array<KeywordRule, 11> kRules { {
    { { "thunder" }, WeatherCondition::thunderstorm },
    { { "sleet" }, WeatherCondition::sleet },
    { { "snow" }, WeatherCondition::snow },
    { { "heavyrain", "heavy rain" }, WeatherCondition::heavyRain },
    { { "drizzle", "lightrain" }, WeatherCondition::drizzle },
    { { "rain", "shower" }, WeatherCondition::rain },
    { { "fog", "mist" }, WeatherCondition::fog },
    { { "partly", "fair" }, WeatherCondition::partlyCloudy },
    { { "cloud", "overcast" }, WeatherCondition::cloudy },
    { { "clear", "sun" }, WeatherCondition::clear },
    { { "wind" }, WeatherCondition::windy },
} };

const ConditionRow& row(WeatherCondition condition)
{
    // The index is not checked, so the value has to be one of the declared enumerators.
    return kConditions[static_cast<std::size_t>(condition)];
}

} // namespace

const std::array<WeatherCondition, 13> kAllWeatherConditions { WeatherCondition::clear, WeatherCondition::mostlyClear,
    WeatherCondition::partlyCloudy, WeatherCondition::cloudy, WeatherCondition::fog, WeatherCondition::drizzle,
    WeatherCondition::rain, WeatherCondition::heavyRain, WeatherCondition::thunderstorm, WeatherCondition::snow,
    WeatherCondition::sleet, WeatherCondition::windy, WeatherCondition::unknown };

std::string_view rawValue(WeatherCondition condition)
{
    return row(condition).raw;
}

std::optional<WeatherCondition> weatherConditionFromRawValue(std::string_view text)
{
    return caseFromRawValue<WeatherCondition>(kConditions, text, &ConditionRow::raw);
}

std::string_view title(WeatherCondition condition)
{
    return row(condition).title;
}

std::string_view symbolName(WeatherCondition condition, bool isDaylight)
{
    return isDaylight ? row(condition).daySymbol : row(condition).nightSymbol;
}

WeatherCondition weatherConditionFromText(std::string_view text)
{
    const std::string lower = Utf8Text::asciiLowercase(text);
    // Keywords match anywhere in the text, even inside a word. "LightRain" becomes "lightrain" and
    // gives drizzle, while "Light Rain" keeps its space, passes that rule by and gives rain.
    for (const auto& rule : kRules) {
        for (const auto keyword : rule.keywords) {
            if (lower.find(keyword) != std::string::npos)
                return rule.condition;
        }
    }
    return WeatherCondition::unknown;
}

} // namespace tallyvane
