#pragma once

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Weather/Page/WeatherCompareChart.h"

namespace tallyvane::comparefixture {

// Two days of one source's hourly temperatures from `now`, the comparison chart's content for them.
inline ChartContent metNorwayContent(Date now)
{
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = now;
    SourceForecast met;
    met.source = WeatherSource::metNorway;
    met.fetchedAt = now;
    for (int hour = 0; hour < 48; ++hour) {
        ForecastPoint point;
        point.time = now + Seconds(hour * 3600.0);
        point.temperature = 10 + hour % 5;
        met.points.push_back(point);
    }
    const auto items = WeatherCompareChart::items({ met }, WeatherCompareChart::Variable::temperature, context, now);
    return WeatherCompareChart::content(
        items, WeatherCompareChart::plotted({ met }, items), WeatherCompareChart::Variable::temperature, context);
}

} // namespace tallyvane::comparefixture
