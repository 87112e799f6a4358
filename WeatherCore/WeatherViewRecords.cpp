/*
 * Converts saved places to JSON and back, maps alert severity and forecast freshness to their raw
 * texts, and rates how old a forecast is. Both directions of each mapping read the same table, so
 * the text written is the text accepted. The age rating passes the refresh setting through the
 * clamp first, so a setting outside the range cannot stretch or shrink the bounds.
 */
#include "WeatherCore/WeatherViewRecords.h"

#include "MeterCore/DateJson.h"
#include "MeterCore/EnumRawValues.h"
#include "MeterCore/JsonFields.h"
#include "MeterCore/UUID.h"

namespace tallyvane {

using namespace json_fields;

namespace {
// The enum value is the index into the table, so the texts must stay in the declaration order of
// the enum. Swapping two of them would still compile, but would change the meaning of stored
// values.
constexpr std::array<std::string_view, 4> kSeverityRawValues { "minor", "moderate", "severe", "extreme" };
constexpr std::array<std::string_view, 4> kFreshnessRawValues { "fresh", "delayed", "stale", "failed" };

} // namespace

// The result is filled by position, so it depends on the member order of WeatherLocation. The
// subtitle comes last among the parameters but third in the struct.
WeatherLocation WeatherLocation::make(
    std::string name, double latitude, double longitude, Date now, std::string subtitle)
{
    return { newUUID(), std::move(name), std::move(subtitle), latitude, longitude, false, true, now };
}

void to_json(nlohmann::json& j, const WeatherLocation& location)
{
    j = { { "id", location.id }, { "name", location.name }, { "subtitle", location.subtitle },
        { "latitude", location.latitude }, { "longitude", location.longitude },
        { "isCurrentLocation", location.isCurrentLocation },
        { "allowsApproximateLocation", location.allowsApproximateLocation }, { "updatedAt", location.updatedAt } };
}

// The id is checked before anything is assigned. The members are then set one by one, so a failure
// at a later one leaves the earlier ones already overwritten.
void from_json(const nlohmann::json& j, WeatherLocation& location)
{
    const auto id = canonicalUUID(required<std::string>(j, "id"));
    if (!id)
        fail(j, "location id is no UUID");
    location.id = *id;
    location.name = required<std::string>(j, "name");
    location.subtitle = required<std::string>(j, "subtitle");
    location.latitude = required<double>(j, "latitude");
    location.longitude = required<double>(j, "longitude");
    location.isCurrentLocation = required<bool>(j, "isCurrentLocation");
    location.allowsApproximateLocation = required<bool>(j, "allowsApproximateLocation");
    location.updatedAt = required<Date>(j, "updatedAt");
}

const std::array<WeatherAlertSeverity, 4> kAllWeatherAlertSeverities { WeatherAlertSeverity::minor,
    WeatherAlertSeverity::moderate, WeatherAlertSeverity::severe, WeatherAlertSeverity::extreme };

std::string_view rawValue(WeatherAlertSeverity severity)
{
    return kSeverityRawValues[static_cast<std::size_t>(severity)];
}

std::optional<WeatherAlertSeverity> weatherAlertSeverityFromRawValue(std::string_view text)
{
    return caseFromRawValue<WeatherAlertSeverity>(kSeverityRawValues, text);
}

std::string_view rawValue(ForecastFreshness freshness)
{
    return kFreshnessRawValues[static_cast<std::size_t>(freshness)];
}

std::optional<ForecastFreshness> forecastFreshnessFromRawValue(std::string_view text)
{
    return caseFromRawValue<ForecastFreshness>(kFreshnessRawValues, text);
}

long long clampedRefreshMinutes(long long minutes)
{
    return std::clamp(minutes, 30LL, 180LL);
}

// With refreshMinutes 10 the interval is held to 30 minutes, or 1800 s: an age of 1800 s is fresh,
// 3600 s is delayed and 3601 s is stale. The case `failed` is not derived from age and does not
// come from here.
ForecastFreshness freshnessForAge(Date generatedAt, long long refreshMinutes, Date now)
{
    const double interval = 60.0 * static_cast<double>(clampedRefreshMinutes(refreshMinutes));
    const double age = (now - generatedAt).count();
    // A NaN age fails every comparison below and lands here too.
    if (!(age >= 0) || age <= interval)
        return ForecastFreshness::fresh;
    return age <= 2 * interval ? ForecastFreshness::delayed : ForecastFreshness::stale;
}

} // namespace tallyvane
