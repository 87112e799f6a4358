/*
 * Turns the hour objects of a JSON answer into forecast points, driven by a Layout table instead
 * of code for each service. append runs point on each hour and drops those without a usable time
 * or temperature. sortDistinct comes last, once the arrays have been collected, because it judges
 * the whole list.
 */
#include "WeatherCore/HourFields.h"

#include <algorithm>
#include <cmath>

#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::HourFields {

namespace {
constexpr double kHour = 3600;
// The null member is harmless in read, which never uses it, but an entry of Layout::fields needs a
// real one, since point writes through it.
constexpr Field kTemperature { "", -90, 65, 1, nullptr };
} // namespace

double hourStart(Date now)
{
    return std::floor(unixSeconds(now) / kHour) * kHour;
}

std::optional<double> read(const nlohmann::json* value, const Field& field)
{
    // The range is tested before scaling: with bounds 0 to 100 and divisor 100, a raw 35 passes
    // and becomes 0.35.
    const auto number = WeatherParser::lenientNumber(value, field.low, field.high);
    return number ? std::optional(*number * field.factor / field.divisor) : std::nullopt;
}

std::optional<ForecastPoint> point(const nlohmann::json& hour, const Layout& layout, double windowStart)
{
    const auto time = WeatherParser::lenientNumber(
        WeatherParser::member(&hour, layout.timeKey), windowStart, windowStart + layout.windowSeconds);
    const auto temperature = read(WeatherParser::member(&hour, layout.temperatureKey), kTemperature);
    if (!time || !temperature)
        return std::nullopt;
    ForecastPoint result { dateFromUnixSeconds(*time), *temperature };
    // An optional field that is missing or out of range is left empty and does not cost the hour
    // its point.
    for (const Field& field : layout.fields)
        result.*field.member = read(WeatherParser::member(&hour, field.key), field);
    for (const std::string_view key : layout.conditionKeys) {
        if (auto text = key.empty() ? std::nullopt : WeatherParser::text(WeatherParser::member(&hour, key))) {
            result.condition = std::move(*text);
            break;
        }
    }
    return result;
}

void append(const nlohmann::json& hours, const Layout& layout, double windowStart, std::vector<ForecastPoint>& points)
{
    for (const auto& hour : hours) {
        if (auto p = point(hour, layout, windowStart))
            points.push_back(std::move(*p));
    }
}

void sortDistinct(std::vector<ForecastPoint>& points, const std::string& detail)
{
    const auto earlier = [](const ForecastPoint& a, const ForecastPoint& b) { return a.time < b.time; };
    std::sort(points.begin(), points.end(), earlier);
    // Sorting has made equal times neighbours, so one pass finds a repeat.
    const auto repeated = std::adjacent_find(
        points.begin(), points.end(), [](const ForecastPoint& a, const ForecastPoint& b) { return a.time == b.time; });
    if (points.empty() || repeated != points.end())
        throw MeterError::invalid(detail);
}

} // namespace tallyvane::HourFields
