/*
 * Fills the weather part of a briefing from one hourly series blended out of the available
 * forecasts. fillWeather first derives the figures, such as rain chances, sun times, UV and gusts,
 * and then picks a single verdict from them by urgency. The helpers work on the front of the
 * series and tell a missing figure from a zero. The `sunset` found here is later used as a
 * timeline marker.
 */
#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "Tallyvane/Overview/BriefingParts.h"
#include "Tallyvane/Overview/OverviewBriefing.h"
#include "WeatherCore/SolarCycle.h"
#include "WeatherCore/WeatherBlend.h"
#include "WeatherCore/WeatherCondition.h"
#include "WeatherCore/WeatherInsights.h"

namespace tallyvane {

namespace {

// Points without the figure are skipped; if none of the first `count` has it, the result is empty
// and not 0.
template <class Value>
std::optional<double> weatherPeak(const std::vector<CombinedPoint>& points, std::size_t count, Value value)
{
    std::optional<double> peak;
    for (std::size_t i = 0; i < std::min(count, points.size()); ++i)
        if (const std::optional<double> figure = value(points[i]))
            peak = peak ? std::max(*peak, *figure) : *figure;
    return peak;
}

std::string lowerCased(std::string_view text)
{
    std::string result(text);
    // Changes ASCII letters alone, which leaves the bytes of multi-byte UTF-8 characters intact.
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return result;
}

std::string rainChipText(const CombinedPoint& point, const BriefingTimeText& time)
{
    const auto chance = point.rainChance.value_or(0);
    return "Rain " + time.hourText(point.time) + " \u00b7 " + BriefingParts::roundedText(chance) + "%";
}

// The rain chip of the hours given (the first 12 of the series): the first hour of 40 % or more;
// else the highest chance where one reaches what the hour strip shows (20 %); "Possible" where an
// hour's amount reaches 0.2 mm; "Dry" only when every hour is known to be dry; else nothing.
std::string rainOutlook(std::span<const CombinedPoint> hours, const BriefingTimeText& time)
{
    double peak = 0;
    bool wet = false;
    // An empty series starts as unknown, so it ends in an empty text and not in "Dry next 0 h".
    bool known = !hours.empty();
    for (const auto& point : hours) {
        if (point.rainChance && *point.rainChance >= 40)
            return rainChipText(point, time);
        // A missing chance counts as 0 for the peak but clears `known`, so gaps in the data cannot
        // lead to "Dry". Known chances below 20 % with little rain still do.
        peak = std::max(peak, point.rainChance.value_or(0));
        known = known && point.rainChance;
        wet = wet || point.rainMm.value_or(0) >= 0.2;
    }
    if (peak >= 20)
        return "Up to " + BriefingParts::roundedText(peak) + "%";
    if (wet)
        return "Possible";
    if (!known)
        return {};
    // Names the hours really covered, which are fewer than 12 when the series is short.
    return "Dry next " + std::to_string(hours.size()) + " h";
}

} // namespace

void OverviewBriefing::fillWeather(const BriefingSources& sources)
{
    const auto& weather = sources.weather;
    const auto& time = sources.time;
    // "Lisbon, Portugal" becomes "Lisbon"; without a comma, find returns npos and substr keeps the
    // whole name.
    if (weather.place)
        place = weather.place->name.substr(0, weather.place->name.find(','));

    const auto series = WeatherBlend::combine(weather.forecasts.list(), now, 72);
    if (!series.empty())
        current = series.front();
    if (const auto days = ForecastDaySummary::days(series, time.calendar); !days.empty())
        today = days.front();
    // Every second hour of the first 14, so at most seven entries.
    for (std::size_t i = 0; i < std::min<std::size_t>(14, series.size()); i += 2)
        hours.push_back(series[i]);
    if (weather.airQuality)
        aqi = weather.airQuality->reportedUSAirQuality;

    if (weather.place) {
        // The place's own events over the next day, as the weather dropdown names them: the sunset
        // only while the sun is up there, and the next sunrise. None on a polar day or night.
        const auto sunEvents
            = SolarCycle::crossings(now, now + Seconds(86'400), weather.place->latitude, weather.place->longitude);
        // Relies on the crossings coming in time order. By day the sunset comes first and both are
        // set; at night the sunrise comes first and blocks the sunset after it.
        for (const auto& event : sunEvents) {
            if (event.rise && !sunrise)
                sunrise = event.at;
            if (!event.rise && !sunrise && !sunset)
                sunset = event.at;
        }
    }

    rainHours = int(std::min<std::size_t>(12, series.size()));
    // first() requires at least that many points, which the minimum above guarantees.
    rainChip = rainOutlook(std::span(series).first(std::size_t(rainHours)), time);
    rainNext6Peak = weatherPeak(series, 6, [](const CombinedPoint& p) { return p.rainChance; });

    // Tomorrow is a calendar day in the user's calendar, not the next 24 hours.
    const auto tomorrow = time.calendar.addingDays(startOfDay, 1);
    for (const auto& point : series) {
        if (!time.calendar.isSameDay(point.time, tomorrow) || !point.clearSkyUV)
            continue;
        uvTomorrowPeak = uvTomorrowPeak ? std::max(*uvTomorrowPeak, *point.clearSkyUV) : *point.clearSkyUV;
        // The window runs from the first to the last hour at 8 or more. Values of 7, 8, 9, 7 from
        // 10:00 on give 11:00 to 12:00; a dip between two such hours stays inside.
        if (*point.clearSkyUV >= 8) {
            if (!uvTomorrowWindow)
                uvTomorrowWindow = TimeWindow { point.time, point.time };
            uvTomorrowWindow->end = point.time;
        }
    }
    nextHours.assign(series.begin(), series.begin() + std::ptrdiff_t(std::min<std::size_t>(8, series.size())));
    gustMax = weatherPeak(series, 24, [](const CombinedPoint& p) { return p.gustKph; });

    // An empty series leaves the verdict untouched. From here on the first matching case sets it
    // and returns, so the order of the checks is their priority.
    if (!current)
        return;
    // Takes the first alert still in force, in forecast order. value_or returns a temporary list,
    // which the loop keeps alive while it runs.
    for (const auto& forecast : weather.forecasts)
        for (const auto& alert : forecast.alerts.value_or(std::vector<PublicWeatherAlert> {}))
            if (alert.expires > now) {
                weatherVerdict = { alert.title, Tone::bad };
                return;
            }
    // A UV run counts if it is under way or starts within the hour; one later in the day leaves
    // room for the rain and gust checks.
    if (const auto run = WeatherInsights::uvRun(series, now, 8); run && run->start <= now + Seconds(3'600)) {
        const bool extreme = run->peak.clearSkyUV.value_or(0) >= 11;
        weatherVerdict
            = { std::string("UV ") + (extreme ? "extreme" : "very high") + " until " + time.shortTime(run->end),
                  extreme ? Tone::bad : Tone::warn };
        return;
    }
    // Names the first of the next six hours at 50 % or more, which need not be the one with the
    // highest chance.
    for (std::size_t i = 0; i < std::min<std::size_t>(6, series.size()); ++i)
        if (series[i].rainChance && *series[i].rainChance >= 50) {
            weatherVerdict = { "Rain likely around " + time.hourText(series[i].time), Tone::warn };
            return;
        }
    if (gustMax && *gustMax >= 50) {
        weatherVerdict = { "Strong gusts today", Tone::warn };
        return;
    }
    weatherVerdict = { "Fine \u00b7 " + lowerCased(title(weatherConditionFromText(current->condition))), Tone::good };
}

} // namespace tallyvane
