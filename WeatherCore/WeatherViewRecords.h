#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "WeatherCore/WeatherCondition.h"
#include "WeatherCore/WeatherProviderKind.h"

namespace tallyvane {

// One saved place; the saved-places list stores these (see to_json / from_json).
struct Placemark;

struct WeatherLocation {
    std::string id {}; // canonical upper-case UUID text
    std::string name {};
    std::string subtitle {};
    double latitude = 0;
    double longitude = 0;
    bool isCurrentLocation = false;
    bool allowsApproximateLocation = true;
    Date updatedAt {};

    // A new place with a random id, created now.
    static WeatherLocation make(
        std::string name, double latitude, double longitude, Date now, std::string subtitle = {});
    // A searched place: the locality, else the placemark's name, else `fallbackName`; the area and
    // the country present (even empty) joined with ", " as the subtitle. None without a location.
    static std::optional<WeatherLocation> fromPlacemark(const Placemark& placemark, std::string fallbackName, Date now);

    bool operator==(const WeatherLocation&) const = default;
};

// All eight members are written and all eight are required when read; other members are
// ignored; an id that is no UUID fails.
void to_json(nlohmann::json& j, const WeatherLocation& location);
void from_json(const nlohmann::json& j, WeatherLocation& location);

// One hour of the consensus forecast. Chances and humidity are fractions 0...1.
struct WeatherSample {
    Date date {};
    double temperatureC = 0;
    std::optional<double> apparentTemperatureC {};
    std::optional<double> humidity {};
    std::optional<double> windKph {};
    WeatherCondition condition = WeatherCondition::unknown;
    std::optional<double> precipitationProbability {};
    std::optional<double> precipitationIntensityMmPerHour {};

    bool operator==(const WeatherSample&) const = default;
};

// One calendar day of the consensus forecast.
struct DailyForecast {
    Date date {}; // start of the day
    double highC = 0;
    double lowC = 0;
    WeatherCondition condition = WeatherCondition::unknown;
    std::optional<double> precipitationProbability {};
    std::optional<Date> sunrise {};
    std::optional<Date> sunset {};

    bool operator==(const DailyForecast&) const = default;
};

// Declaration order is severity order, least to most severe (not the raw values' order).
enum class WeatherAlertSeverity { minor, moderate, severe, extreme };

extern const std::array<WeatherAlertSeverity, 4> kAllWeatherAlertSeverities;
std::string_view rawValue(WeatherAlertSeverity severity);
std::optional<WeatherAlertSeverity> weatherAlertSeverityFromRawValue(std::string_view text); // exact

struct WeatherAlert {
    std::string id {}; // taken over from the source alert
    WeatherProviderKind source = WeatherProviderKind::openMeteo;
    std::string title {};
    std::string summary {};
    WeatherAlertSeverity severity = WeatherAlertSeverity::minor;
    Date effectiveAt {};
    Date expiresAt {};
    std::optional<std::string> sourceURL {};

    bool operator==(const WeatherAlert&) const = default;
};

enum class ForecastFreshness { fresh, delayed, stale, failed };

std::string_view rawValue(ForecastFreshness freshness);
std::optional<ForecastFreshness> forecastFreshnessFromRawValue(std::string_view text); // exact

// A refresh interval held to 30...180 minutes.
long long clampedRefreshMinutes(long long minutes);

// Fresh within one (clamped) refresh interval of the generation time, or when that time lies in
// the future; delayed within two; stale beyond. The bounds are inclusive.
ForecastFreshness freshnessForAge(Date generatedAt, long long refreshMinutes, Date now);

} // namespace tallyvane
