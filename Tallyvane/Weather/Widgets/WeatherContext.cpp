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
    std::vector<std::pair<Date, Date>> spans;
    if (!place)
        return spans;
    const auto sun = [&](Date day) { return memo.times(day, place->latitude, place->longitude, calendar); };
    Date day = calendar.startOfDay(start - Seconds(86400));
    auto today = sun(day);
    while (day < end) {
        const Date next = calendar.addingDays(day, 1);
        const auto tomorrow = sun(next);
        if (today.sunset && tomorrow.sunrise) {
            const Date from = std::max(*today.sunset, start);
            const Date to = std::min(*tomorrow.sunrise, end);
            if (to > from)
                spans.emplace_back(from, to);
        }
        day = next;
        today = tomorrow;
    }
    return spans;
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
