#include "Tallyvane/Weather/Widgets/WeatherContext.h"

#include "Tallyvane/Weather/SolarMemo.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "WeatherCore/SolarCycle.h"

namespace tallyvane {

double WeatherContext::temperature(double celsius) const
{
    return temperatureUnit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

std::string WeatherContext::temperatureText(double celsius) const
{
    return WeatherFormatting::temperature(celsius, temperatureUnit);
}

double WeatherContext::windSpeed(double kph) const
{
    return windUnit == WindSpeedUnit::milesPerHour ? kph * 0.621371 : kph;
}

std::string_view WeatherContext::windUnitLabel() const
{
    return windUnit == WindSpeedUnit::milesPerHour ? "mph" : "km/h";
}

std::string WeatherContext::windText(std::optional<double> kph) const
{
    return kph ? WeatherFormatting::windSpeed(*kph, windUnit) : std::string("\u2014");
}

bool WeatherContext::isDaylight(Date instant) const
{
    return !place || SolarCycle::isDaylight(instant, place->latitude, place->longitude);
}

std::vector<std::pair<Date, Date>> WeatherContext::nightSpans(Date start, Date end, SolarMemo& memo) const
{
    if (!place || !(end > start))
        return {};
    return SolarCycle::nights(
        start, end, memo.crossings(start, end, place->latitude, place->longitude), place->latitude, place->longitude);
}

std::string WeatherContext::shortTime(Date date) const
{
    return ClockText::hourMinute(calendar.local(date), hourCycle);
}

std::string WeatherContext::weekday(Date date) const
{
    return ClockText::weekday(calendar.local(date));
}

std::string WeatherContext::dayTimeLabel(Date date) const
{
    if (calendar.isSameDay(date, now))
        return "Today " + shortTime(date);
    if (calendar.isSameDay(date, calendar.addingDays(calendar.startOfDay(now), 1)))
        return "Tomorrow " + shortTime(date);
    return weekday(date) + " " + shortTime(date);
}

} // namespace tallyvane
