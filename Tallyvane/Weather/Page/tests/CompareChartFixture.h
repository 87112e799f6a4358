#pragma once

#include <functional>

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Weather/Page/WeatherCompareChart.h"

namespace tallyvane::comparefixture {

// `hours` of one source's hourly temperatures from `now` (two days rising and falling by a few
// degrees unless `temperature` gives them), the comparison chart's content for them.
inline ChartContent metNorwayContent(Date now, const std::function<double(int hour)>& temperature = {}, int hours = 48)
{
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = now;
    SourceForecast met;
    met.source = WeatherSource::metNorway;
    met.fetchedAt = now;
    for (int hour = 0; hour < hours; ++hour) {
        ForecastPoint point;
        point.time = now + Seconds(hour * 3600.0);
        point.temperature = temperature ? temperature(hour) : 10 + hour % 5;
        met.points.push_back(point);
    }
    const auto items = WeatherCompareChart::items({ met }, WeatherCompareChart::Variable::temperature, context, now);
    return WeatherCompareChart::content(
        items, WeatherCompareChart::plotted({ met }, items), WeatherCompareChart::Variable::temperature, context);
}

} // namespace tallyvane::comparefixture
