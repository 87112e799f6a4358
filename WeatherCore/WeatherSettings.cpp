/*
 * Maps the two unit enums to their stored text, title and symbol, and builds the settings value.
 * Each enum has one table that serves both directions: the enumerator's number picks the row, and
 * a search over the raw column leads back from text. The constructor stores its arguments as given
 * except the refresh interval, which it clamps.
 */
#include "WeatherCore/WeatherSettings.h"

#include "MeterCore/EnumRawValues.h"
#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

namespace {
// The views point at string literals, so what the accessors return stays valid for the whole run.
struct UnitRow {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Rows must stand in the order of the enum's declaration, since the accessors index by its number:
// celsius is 1 and reads the second row. Swapped rows would still compile and mislabel every
// temperature.
constexpr std::array<UnitRow, 2> kTemperatureUnits { { { "fahrenheit", "Fahrenheit", "F" },
    { "celsius", "Celsius", "C" } } };
constexpr std::array<UnitRow, 2> kWindSpeedUnits { { { "milesPerHour", "Miles per hour", "mph" },
    { "kilometersPerHour", "Kilometers per hour", "km/h" } } };

} // namespace

const std::array<TemperatureUnit, 2> kAllTemperatureUnits { TemperatureUnit::fahrenheit, TemperatureUnit::celsius };
const std::array<WindSpeedUnit, 2> kAllWindSpeedUnits { WindSpeedUnit::milesPerHour, WindSpeedUnit::kilometersPerHour };

std::string_view rawValue(TemperatureUnit unit)
{
    return kTemperatureUnits[static_cast<std::size_t>(unit)].raw;
}
std::string_view title(TemperatureUnit unit)
{
    return kTemperatureUnits[static_cast<std::size_t>(unit)].title;
}
std::string_view symbol(TemperatureUnit unit)
{
    return kTemperatureUnits[static_cast<std::size_t>(unit)].symbol;
}
std::optional<TemperatureUnit> temperatureUnitFromRawValue(std::string_view text)
{
    // The member pointer names the column to compare, so "celsius" is found while the title
    // "Celsius" and the symbol "C" are not.
    return caseFromRawValue<TemperatureUnit>(kTemperatureUnits, text, &UnitRow::raw);
}

std::string_view rawValue(WindSpeedUnit unit)
{
    return kWindSpeedUnits[static_cast<std::size_t>(unit)].raw;
}
std::string_view title(WindSpeedUnit unit)
{
    return kWindSpeedUnits[static_cast<std::size_t>(unit)].title;
}
std::string_view symbol(WindSpeedUnit unit)
{
    return kWindSpeedUnits[static_cast<std::size_t>(unit)].symbol;
}
std::optional<WindSpeedUnit> windSpeedUnitFromRawValue(std::string_view text)
{
    return caseFromRawValue<WindSpeedUnit>(kWindSpeedUnits, text, &UnitRow::raw);
}

// Neighbouring parameters often share a type, so two swapped flags at a call compile without
// complaint. Because the interval is clamped here, settings built with 10 and with 30 minutes
// compare equal. The fields are public, and a later assignment to refreshIntervalMinutes is not
// clamped.
WeatherSettings::WeatherSettings(TemperatureUnit temperatureUnit_, WindSpeedUnit windSpeedUnit_,
    std::optional<std::string> menuBarLocationID_, bool showConditionInMenuBar_, bool showConfidenceInMenuBar_,
    double menuBarFontSize_, double menuBarIconSize_, long long refreshIntervalMinutes_,
    std::set<WeatherProviderKind> enabledProviders_, long long providerCatalogVersion_, bool showAlerts_,
    bool showTwelveHourTrendGraph_, bool showHourlyForecastCards_, bool useICloudSync_)
    : temperatureUnit(temperatureUnit_)
    , windSpeedUnit(windSpeedUnit_)
    , menuBarLocationID(std::move(menuBarLocationID_))
    , showConditionInMenuBar(showConditionInMenuBar_)
    , showConfidenceInMenuBar(showConfidenceInMenuBar_)
    , menuBarFontSize(menuBarFontSize_)
    , menuBarIconSize(menuBarIconSize_)
    , refreshIntervalMinutes(clampedRefreshMinutes(refreshIntervalMinutes_))
    , enabledProviders(std::move(enabledProviders_))
    , providerCatalogVersion(providerCatalogVersion_)
    , showAlerts(showAlerts_)
    , showTwelveHourTrendGraph(showTwelveHourTrendGraph_)
    , showHourlyForecastCards(showHourlyForecastCards_)
    , useICloudSync(useICloudSync_)
{
}

} // namespace tallyvane
