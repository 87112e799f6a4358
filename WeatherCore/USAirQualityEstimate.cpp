/*
 * Holds the names of the six US AQI pollutants, the JSON form of an estimate and the rules that
 * decide whether a stored estimate still counts. Reading JSON checks only types and required
 * fields; ranges, complete keys and the age of the hour are left to isConsistent, which a caller
 * has to run with the current time. Display text, dominant pollutants and category names are
 * derived from the stored numbers on request.
 */
#include "WeatherCore/USAirQualityEstimate.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

namespace {
struct PollutantInfo {
    std::string_view raw;
    std::string_view label;
};
// Entries must stay in the order of USAirPollutant, since rawValue and label index this array with
// the enum value.
constexpr std::array<PollutantInfo, 6> kPollutantInfo { {
    { "pm25", "PM2.5" },
    { "pm10", "PM10" },
    { "co", "CO" },
    { "o3", "O\u2083" },
    { "no2", "NO\u2082" },
    { "so2", "SO\u2082" },
} };

// An index may run past 500, so the ceiling for stored values lies far above the end of the scale.
constexpr std::int64_t kLargestIndex = 1'000'000;

bool isIndexInRange(std::int64_t value)
{
    return value >= 0 && value <= kLargestIndex;
}

template <class Value, std::size_t N>
bool hasExactlyKeys(const std::map<std::string, Value>& map, const std::array<std::string_view, N>& keys)
{
    // The keys are distinct, so equal size plus the presence of each one also rules out extra
    // keys.
    return map.size() == N
        && std::all_of(keys.begin(), keys.end(), [&](std::string_view key) { return map.count(std::string(key)); });
}

std::array<std::string_view, 6> pollutantKeys()
{
    std::array<std::string_view, 6> keys;
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = kPollutantInfo[i].raw;
    return keys;
}
} // namespace

std::string_view rawValue(USAirPollutant pollutant)
{
    return kPollutantInfo[static_cast<std::size_t>(pollutant)].raw;
}
std::string_view label(USAirPollutant pollutant)
{
    return kPollutantInfo[static_cast<std::size_t>(pollutant)].label;
}

std::optional<USAirPollutant> usAirPollutantFromRawValue(std::string_view text)
{
    for (const auto pollutant : kAllUSAirPollutants) {
        if (rawValue(pollutant) == text)
            return pollutant;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, USAirPollutant pollutant)
{
    j = rawValue(pollutant);
}

void from_json(const nlohmann::json& j, USAirPollutant& pollutant)
{
    const auto found = usAirPollutantFromRawValue(strictGet<std::string>(j));
    if (!found)
        fail(j, "unknown pollutant");
    pollutant = *found;
}

// Checks run from cheap to detailed: revision, index range, sub-indices, concentrations, then
// time. The stored value must equal the largest sub-index, so an estimate whose parts were changed
// separately fails.
bool USAirQualityEstimate::isConsistent(Date validAt, Date now) const
{
    if (revision != currentRevision || !isIndexInRange(value))
        return false;
    if (!hasExactlyKeys(subIndices, pollutantKeys()))
        return false;
    std::int64_t largest = -1;
    for (const auto& [key, subIndex] : subIndices) {
        if (!isIndexInRange(subIndex))
            return false;
        largest = std::max(largest, subIndex);
    }
    if (largest != value)
        return false;
    if (!hasExactlyKeys(concentrations, kUSAirQualityConcentrationNames))
        return false;
    for (const auto& [key, concentration] : concentrations) {
        if (!std::isfinite(concentration) || concentration < 0)
            return false;
    }
    const double valid = unixSeconds(validAt);
    // With now at 14:20 the hour starts at 14:00, so only 12:00 and 13:00 pass: 14:00 is not
    // before the current hour and 11:00 is more than 7,200 seconds back.
    const double hourStart = std::floor(unixSeconds(now) / 3600) * 3600;
    if (!std::isfinite(valid) || std::fmod(valid, 3600) != 0 || !(valid < hourStart) || valid < hourStart - 7200)
        return false;
    // 82,800 seconds are 23 hours, the distance from the first to the last of 24 hourly records.
    return (validAt - windowStart).count() == 82'800;
}

std::string USAirQualityEstimate::displayValue() const
{
    // 500 itself is still shown in digits; 501 is the first value shown as "500+".
    return value > 500 ? std::string("500+") : fmt::format("{}", value);
}

std::vector<USAirPollutant> USAirQualityEstimate::dominantPollutants() const
{
    std::vector<USAirPollutant> dominant;
    // Ties are all kept: with PM2.5 and O₃ both at 80 and a value of 80, both are returned, PM2.5
    // first.
    for (const auto pollutant : kAllUSAirPollutants) {
        const auto it = subIndices.find(std::string(rawValue(pollutant)));
        if (it != subIndices.end() && it->second == value)
            dominant.push_back(pollutant);
    }
    return dominant;
}

std::string_view usAirQualityCategory(std::int64_t value)
{
    // Each limit belongs to the lower band, so 50 is "Good" and 51 is "Moderate"; the limits match
    // the upper ends of indexBands in the calculator.
    if (value <= 50)
        return "Good";
    if (value <= 100)
        return "Moderate";
    if (value <= 150)
        return "Unhealthy for sensitive groups";
    if (value <= 200)
        return "Unhealthy";
    if (value <= 300)
        return "Very unhealthy";
    return "Hazardous";
}

void to_json(nlohmann::json& j, const USAirQualityEstimate& estimate)
{
    j = { { "revision", estimate.revision }, { "value", estimate.value }, { "subIndices", estimate.subIndices },
        { "concentrations", estimate.concentrations }, { "windowStart", estimate.windowStart } };
}

void from_json(const nlohmann::json& j, USAirQualityEstimate& estimate)
{
    estimate.revision = required<std::string>(j, "revision");
    estimate.value = required<std::int64_t>(j, "value");
    const auto& subIndices = required<nlohmann::json>(j, "subIndices");
    const auto& concentrations = required<nlohmann::json>(j, "concentrations");
    if (!subIndices.is_object() || !concentrations.is_object())
        fail(j, "expected objects of numbers");
    // Clearing first keeps keys of an earlier estimate from surviving when the target object is
    // reused.
    estimate.subIndices.clear();
    for (const auto& [key, item] : subIndices.items())
        estimate.subIndices[key] = strictGet<std::int64_t>(item);
    estimate.concentrations.clear();
    for (const auto& [key, item] : concentrations.items())
        estimate.concentrations[key] = strictGet<double>(item);
    estimate.windowStart = required<Date>(j, "windowStart");
}

} // namespace tallyvane
