/*
 * Prepares the texts and bar geometry of a list of forecast days. temperatureRange finds one scale
 * for a set of days, and bar places each day on it, so the bars can be compared with one another.
 * shownCount and showMoreTitle need the same day count and expanded flag to stay in step, while
 * row formats a single day. The functions keep no state between calls.
 */
#include "Tallyvane/Weather/Dashboard/DailyListContent.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Weather/Dashboard/DashboardDate.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "WeatherCore/WeatherCondition.h"

namespace tallyvane::DailyListContent {

namespace {

// The zone decides the day: 23:30 in UTC is already the next day one hour further east.
QDate localDay(Date date, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(unixSeconds(date) * 1000), zone).date();
}

} // namespace

// The upper end is at least one degree above the lower, so bar never divides by zero with this
// range. A single day of 12 to 12 gives 12 to 13.
std::pair<double, double> temperatureRange(const std::vector<DailyForecast>& days)
{
    if (days.empty())
        return { 0, 1 };
    // Starting from a real day instead of 0 keeps a warm week's scale from stretching down to
    // zero.
    double lower = days.front().lowC;
    double upper = days.front().highC;
    for (const auto& day : days) {
        lower = std::min(lower, day.lowC);
        upper = std::max(upper, day.highC);
    }
    return { lower, std::max(upper, lower + 1) };
}

std::size_t shownCount(std::size_t dayCount, bool showsAll)
{
    return std::min(dayCount, showsAll ? kMaximumDays : kCollapsedDays);
}

// The number offered is the one shownCount returns once the list is expanded, so the title matches
// what appears.
std::optional<std::string> showMoreTitle(std::size_t dayCount, bool showsAll)
{
    if (dayCount <= kCollapsedDays)
        return std::nullopt;
    if (showsAll)
        return std::string("Show fewer days");
    return "Show " + std::to_string(std::min(dayCount, kMaximumDays)) + " days \u203a";
}

// On a scale of 10 to 30 and a track of 100, a day of 15 to 20 gets width 25 at offset 25. The
// range must have a span above zero.
Bar bar(const DailyForecast& day, std::pair<double, double> range, double trackWidth)
{
    const double span = range.second - range.first;
    // A day of 30 to 30 on that scale gets the minimum width 2, and its offset is held at 98
    // instead of 100.
    const double width = std::max(trackWidth * (day.highC - day.lowC) / span, 2.0);
    // A day at the top of the scale with no span of its own would start at the track's end and
    // its minimum width would stick out past it.
    const double offset
        = std::clamp(trackWidth * (day.lowC - range.first) / span, 0.0, std::max(trackWidth - width, 0.0));
    return { offset, std::min(width, std::max(trackWidth, 2.0)) };
}

Row row(
    const DailyForecast& day, const WeatherSettings& settings, Date now, const QLocale& locale, const QTimeZone& zone)
{
    Row made;
    const QDate date = localDay(day.date, zone);
    // Both moments are reduced to calendar days in the same zone, so a day stamped at midnight
    // still matches an afternoon now.
    made.name
        = date == localDay(now, zone) ? "Today" : locale.dayName(date.dayOfWeek(), QLocale::ShortFormat).toStdString();
    made.rain = WeatherFormatting::percent(day.precipitationProbability);
    made.low = WeatherFormatting::temperature(day.lowC, settings.temperatureUnit);
    made.high = WeatherFormatting::temperature(day.highC, settings.temperatureUnit);
    const std::string condition(title(day.condition));
    // Reuses the formatted low, high and rain texts, so they must be set first.
    made.accessibleLabel = DashboardDate::abbreviated(day.date, zone) + ", " + condition + ", low " + made.low
        + ", high " + made.high + ", rain chance " + made.rain;
    made.details.push_back(condition);
    // Either sun time may be missing, so the details hold one to three lines, with the condition
    // first.
    if (day.sunrise)
        made.details.push_back("Sunrise " + WeatherFormatting::time(*day.sunrise, locale, zone));
    if (day.sunset)
        made.details.push_back("Sunset " + WeatherFormatting::time(*day.sunset, locale, zone));
    return made;
}

} // namespace tallyvane::DailyListContent
