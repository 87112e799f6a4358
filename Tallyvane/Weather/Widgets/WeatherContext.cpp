/*
 * Turns Celsius, km/h and instants into display values and texts, handing each to a shared helper
 * along with the context's own unit, place, calendar or hour cycle. The methods are const and keep
 * nothing between calls; the one outside object they work through is the memo given to the night
 * search.
 */
#include "Tallyvane/Weather/Widgets/WeatherContext.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "Tallyvane/Weather/SolarMemo.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "WeatherCore/SolarCycle.h"
#include "WeatherCore/WeatherFigures.h"

namespace tallyvane {

double WeatherContext::temperature(double celsius) const
{
    return WeatherFigures::temperatureIn(celsius, temperatureUnit);
}

std::string WeatherContext::temperatureText(double celsius) const
{
    return WeatherFormatting::temperature(celsius, temperatureUnit);
}

double WeatherContext::windSpeed(double kph) const
{
    return WeatherFigures::windSpeedIn(kph, windUnit);
}

std::string_view WeatherContext::windUnitLabel() const
{
    return WeatherFigures::windUnitLabel(windUnit);
}

std::string WeatherContext::windText(std::optional<double> kph) const
{
    return kph ? WeatherFormatting::windSpeed(*kph, windUnit) : std::string("\u2014");
}

std::string WeatherContext::halfSpreadText(double lowC, double highC) const
{
    // Both ends are converted before subtracting, so a scale's offset cancels: 10 and 20 °C are 50
    // and 68 °F, which gives 9.0.
    const double half = (temperature(highC) - temperature(lowC)) / 2;
    return std::isfinite(half) ? fmt::format("{:.1f}", half) : std::string("\u2014");
}

bool WeatherContext::isDaylight(Date instant) const
{
    // The sun's position needs coordinates, so without a place every instant counts as day.
    return !place || SolarCycle::isDaylight(instant, place->latitude, place->longitude);
}

std::vector<std::pair<Date, Date>> WeatherContext::nightSpans(Date start, Date end, SolarMemo& memo) const
{
    // An empty or reversed range gives no nights, as does a missing place.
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
    // Two zone look-ups, not the eight that asking the calendar day by day takes: charts label
    // every mark with it.
    using namespace std::chrono;
    const auto local = calendar.local(date);
    const auto today = calendar.local(now);
    // Counting in whole days carries over month ends: the day after 31 January is 1 February.
    const auto day = [](const LocalDateTime& at) { return sys_days(year(at.year) / at.month / at.day); };
    const std::string time = ClockText::hourMinute(local, hourCycle);
    if (day(local) == day(today))
        return "Today " + time;
    if (day(local) == day(today) + days(1))
        return "Tomorrow " + time;
    // Past days land here too, so yesterday shows its weekday.
    return ClockText::weekday(local) + " " + time;
}

} // namespace tallyvane
