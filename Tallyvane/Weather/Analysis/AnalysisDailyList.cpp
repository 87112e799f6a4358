/*
 * Formats one day's summary into label texts and picks that day's points out of the whole blend,
 * taking day boundaries from the calendar passed in.
 */
#include "Tallyvane/Weather/Analysis/AnalysisDailyList.h"

#include "MeterCore/CountText.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "Tallyvane/Weather/WeatherFormatting.h"

namespace tallyvane::AnalysisDailyList {

DayTexts texts(const ForecastDaySummary& day, const WeatherSettings& settings, const Calendar& calendar)
{
    const auto local = calendar.local(day.date);
    return { ClockText::weekday(local) + ", " + ClockText::monthDay(local),
        WeatherFormatting::temperature(day.low, settings.temperatureUnit) + " \u2013 "
            + WeatherFormatting::temperature(day.high, settings.temperatureUnit),
        "Peak rain " + AnalysisPoints::measureText(day.peakHourlyRainChance, 0, "%"),
        CountText::of(day.availableHours, "forecast point") };
}

std::vector<CombinedPoint> pointsOfDay(const std::vector<CombinedPoint>& all, Date date, const Calendar& calendar)
{
    // Points match by their own start of day, not by adding 24 hours, so a day lengthened or
    // shortened by a clock change stays whole. `date` may be any moment of the day.
    const Date start = calendar.startOfDay(date);
    std::vector<CombinedPoint> day;
    for (const auto& point : all)
        if (calendar.startOfDay(point.time) == start)
            day.push_back(point);
    return day;
}

} // namespace tallyvane::AnalysisDailyList
