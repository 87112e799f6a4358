/*
 * Maps a forecast point to and from JSON, with three required members handled by name and the
 * optional numbers driven by one table shared by both directions.
 */
#include "WeatherCore/ForecastPoint.h"

#include "WeatherCore/OptionalNumberMembers.h"

namespace tallyvane {

using namespace json_fields;

namespace {
using PointMember = OptionalNumberMember<ForecastPoint>;
// An optional number added to the struct needs a row here and a larger array size; without the row
// it is neither written nor read.
constexpr std::array<PointMember, 11> kOptionalNumbers { {
    { "windKph", &ForecastPoint::windKph },
    { "rainChance", &ForecastPoint::rainChance },
    { "rainMm", &ForecastPoint::rainMm },
    { "apparentTemperature", &ForecastPoint::apparentTemperature },
    { "humidity", &ForecastPoint::humidity },
    { "pressureHpa", &ForecastPoint::pressureHpa },
    { "dewPointC", &ForecastPoint::dewPointC },
    { "windDirection", &ForecastPoint::windDirection },
    { "gustKph", &ForecastPoint::gustKph },
    { "cloudPercent", &ForecastPoint::cloudPercent },
    { "clearSkyUV", &ForecastPoint::clearSkyUV },
} };
} // namespace

void to_json(nlohmann::json& j, const ForecastPoint& point)
{
    // This assignment replaces whatever j held, so it must come before the optional numbers are
    // added.
    j = { { "time", point.time }, { "temperature", point.temperature }, { "condition", point.condition } };
    putOptionalNumbers(j, point, kOptionalNumbers);
}

void from_json(const nlohmann::json& j, ForecastPoint& point)
{
    point.time = required<Date>(j, "time");
    point.temperature = required<double>(j, "temperature");
    point.condition = required<std::string>(j, "condition");
    readOptionalNumbers(j, point, kOptionalNumbers);
}

} // namespace tallyvane
