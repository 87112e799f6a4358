#include "WeatherCore/ConditionFamily.h"

#include <string>

namespace tallyvane::WeatherBlend {

namespace {

struct Keyword {
    std::string_view text;
    ConditionFamily family;
};

// First match wins, so the order matters: "snow showers" is snow, "partly sunny" partly cloudy,
// "windy and cloudy" cloudy, and only the unspaced "lightrain" counts as drizzle.
constexpr std::array<Keyword, 18> kKeywords { {
    { "thunder", ConditionFamily::thunderstorm },
    { "sleet", ConditionFamily::sleet },
    { "snow", ConditionFamily::snow },
    { "heavyrain", ConditionFamily::heavyRain },
    { "heavy rain", ConditionFamily::heavyRain },
    { "drizzle", ConditionFamily::drizzle },
    { "lightrain", ConditionFamily::drizzle },
    { "rain", ConditionFamily::rain },
    { "shower", ConditionFamily::rain },
    { "fog", ConditionFamily::fog },
    { "mist", ConditionFamily::fog },
    { "partly", ConditionFamily::partlyCloudy },
    { "fair", ConditionFamily::partlyCloudy },
    { "cloud", ConditionFamily::cloudy },
    { "overcast", ConditionFamily::cloudy },
    { "clear", ConditionFamily::clear },
    { "sun", ConditionFamily::clear },
    { "wind", ConditionFamily::windy },
} };

} // namespace

std::optional<ConditionFamily> conditionFamilyFromRawValue(int raw)
{
    if (raw < 0 || raw >= static_cast<int>(kAllConditionFamilies.size()))
        return std::nullopt;
    return kAllConditionFamilies[static_cast<std::size_t>(raw)];
}

std::optional<ConditionFamily> classify(std::string_view condition)
{
    std::string lower(condition);
    // ASCII lowering, independent of the process locale.
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower.empty() || lower == "unknown")
        return std::nullopt;
    for (const auto& keyword : kKeywords) {
        if (lower.find(keyword.text) != std::string::npos)
            return keyword.family;
    }
    return std::nullopt;
}

} // namespace tallyvane::WeatherBlend
