#pragma once

#include <QLocale>
#include <QTimeZone>

#include <optional>
#include <string>

#include "MeterCore/Date.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherFigures.h"
#include "WeatherCore/WeatherSettings.h"

// The short weather texts of the weather views and the weather status item. Values arrive in °C,
// km/h and fractions; each builder converts to the user's unit and rounds halves away from zero.
// A figure that is not finite is written "—", never a number. Dates and times follow the locale
// and zone given (the user's by default).
namespace tallyvane::WeatherFormatting {

// The figures themselves, one conversion and one rounding, shared with the central model.
using WeatherFigures::temperature;
using WeatherFigures::temperatureWithUnit;
using WeatherFigures::wholeNumber;
using WeatherFigures::windSpeed;
// "40%", "--%" without a value
std::string percent(std::optional<double> fraction);
// The start of the date's hour on a 12-hour clock: "3:00 PM"
std::string hourLabel(
    Date date, const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());
// The locale's short time, hours and minutes: "3:45 PM", "15:45"
std::string time(Date date, const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());
// "Updated 5 min. ago"; a date after now reads as now.
std::string updatedText(Date date, Date now);
// The date relative to now in abbreviated units, numeric: "30 sec. ago", "5 min. ago", "2 hr. ago",
// "3 days ago".
std::string relativeAgo(Seconds age);
// The weather item's title: "21° Partly Cloudy 82%", or "Weather --°" without a current hour.
std::string menuBarText(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings);
// The title's temperature alone, for a panel too narrow for the whole title: "21°", or "--°".
std::string menuBarTemperature(const std::optional<ConsensusForecast>& forecast, TemperatureUnit unit);
// The weather item's agreement word for the current blended hour: "1 source" below two
// contributors, else by the spread of the sources' temperatures: "Close" up to 2 °C, "Mixed" up to
// 5 °C, "Differ" beyond (and for a spread that is not a number).
std::string_view menuBarAgreement(const CombinedPoint& point);
// "82% confidence"
std::string confidenceText(double fraction);
// "82% confidence" for a calibrated forecast, "82% agreement" otherwise.
std::string confidenceSummary(const ConsensusForecast& forecast);
// "Live • 3 forecast feeds • 82% agreement", or "No live forecast".
std::string sourceSummary(const ConsensusForecast& forecast);

} // namespace tallyvane::WeatherFormatting
