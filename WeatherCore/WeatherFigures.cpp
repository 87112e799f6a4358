/*
 * Turns stored readings into display text: a unit conversion first, then one shared rounding step,
 * then the unit's sign or label.
 */
#include "WeatherCore/WeatherFigures.h"

#include <fmt/format.h>

#include "MeterCore/WholeNumbers.h"

namespace tallyvane::WeatherFigures {

namespace {

// The international mile is 1.609344 km exactly.
constexpr double kMilesPerKilometre = 1 / 1.609344;

} // namespace

std::string wholeNumber(double value)
{
    // No rounded value comes back for input that cannot be shown as a whole number, and the dash
    // takes its place.
    const auto rounded = roundedHalfAwayFromZero(value);
    return rounded ? fmt::format("{}", *rounded) : std::string("\u2014");
}

double temperatureIn(double celsius, TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

std::string temperature(double celsius, TemperatureUnit unit)
{
    // Rounding follows conversion: 21.1 °C becomes 69.98 °F and reads 70°, while rounding first
    // would give 21 °C, 69.8 °F and the same text only by luck.
    return wholeNumber(temperatureIn(celsius, unit)) + "\u00b0";
}

std::string temperatureWithUnit(double celsius, TemperatureUnit unit)
{
    return temperature(celsius, unit) + (unit == TemperatureUnit::celsius ? "C" : "F");
}

double windSpeedIn(double kph, WindSpeedUnit unit)
{
    return unit == WindSpeedUnit::milesPerHour ? kph * kMilesPerKilometre : kph;
}

std::string_view windUnitLabel(WindSpeedUnit unit)
{
    return unit == WindSpeedUnit::milesPerHour ? "mph" : "km/h";
}

std::string windSpeed(double kph, WindSpeedUnit unit)
{
    return wholeNumber(windSpeedIn(kph, unit)) + " " + std::string(windUnitLabel(unit));
}

} // namespace tallyvane::WeatherFigures
