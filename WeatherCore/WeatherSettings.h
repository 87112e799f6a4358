#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "WeatherCore/WeatherProviderKind.h"

namespace tallyvane {

enum class TemperatureUnit { fahrenheit, celsius };
enum class WindSpeedUnit { milesPerHour, kilometersPerHour };

extern const std::array<TemperatureUnit, 2> kAllTemperatureUnits;
extern const std::array<WindSpeedUnit, 2> kAllWindSpeedUnits;

std::string_view rawValue(TemperatureUnit unit);
std::string_view title(TemperatureUnit unit);
std::string_view symbol(TemperatureUnit unit);
std::optional<TemperatureUnit> temperatureUnitFromRawValue(std::string_view text); // exact

std::string_view rawValue(WindSpeedUnit unit);
std::string_view title(WindSpeedUnit unit);
std::string_view symbol(WindSpeedUnit unit);
std::optional<WindSpeedUnit> windSpeedUnitFromRawValue(std::string_view text); // exact

// The weather module's display and refresh preferences as one value. It is assembled from the
// settings record and user defaults on every read and never stored as a whole.
class WeatherSettings {
public:
    static constexpr long long currentProviderCatalogVersion = 3;
    static constexpr long long minimumRefreshIntervalMinutes = 30;
    static constexpr long long maximumRefreshIntervalMinutes = 180;

    // Every field, in order; the refresh interval is held to 30...180 minutes.
    WeatherSettings(TemperatureUnit temperatureUnit, WindSpeedUnit windSpeedUnit,
        std::optional<std::string> menuBarLocationID, bool showConditionInMenuBar, bool showConfidenceInMenuBar,
        double menuBarFontSize, double menuBarIconSize, long long refreshIntervalMinutes,
        std::set<WeatherProviderKind> enabledProviders, long long providerCatalogVersion, bool showAlerts,
        bool showTwelveHourTrendGraph, bool showHourlyForecastCards, bool useICloudSync);

    TemperatureUnit temperatureUnit;
    WindSpeedUnit windSpeedUnit;
    std::optional<std::string> menuBarLocationID;
    bool showConditionInMenuBar;
    bool showConfidenceInMenuBar;
    double menuBarFontSize;
    double menuBarIconSize;
    long long refreshIntervalMinutes;
    std::set<WeatherProviderKind> enabledProviders;
    long long providerCatalogVersion;
    bool showAlerts;
    bool showTwelveHourTrendGraph;
    bool showHourlyForecastCards;
    bool useICloudSync;

    bool operator==(const WeatherSettings&) const = default;
};

} // namespace tallyvane
