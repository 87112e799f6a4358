#pragma once

#include <string>
#include <string_view>

#include "WeatherCore/WeatherSettings.h"

// The weather figures in the user's units. Readings are stored in °C and km/h; each text converts
// the stored value once and then rounds it, halves away from zero, so one reading reads the same
// wherever it is shown. A value that is not finite is written "—", never a number.
namespace tallyvane::WeatherFigures {

// "21", "-3", "0" for -0.4 (never "-0"), "—" when not finite.
std::string wholeNumber(double value);

double temperatureIn(double celsius, TemperatureUnit unit);
// "21°"
std::string temperature(double celsius, TemperatureUnit unit);
// "21°C", "70°F"
std::string temperatureWithUnit(double celsius, TemperatureUnit unit);

double windSpeedIn(double kph, WindSpeedUnit unit);
// "km/h", "mph"
std::string_view windUnitLabel(WindSpeedUnit unit);
// "12 km/h", "7 mph"
std::string windSpeed(double kph, WindSpeedUnit unit);

} // namespace tallyvane::WeatherFigures
