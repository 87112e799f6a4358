/*
 * Captures what a blend depends on at one moment and tells whether two such captures are
 * interchangeable.
 */
#include "Tallyvane/Weather/ForecastMoment.h"

#include "WeatherCore/ForecastSelection.h"

namespace tallyvane {

ForecastMoment ForecastMoment::of(const ForecastList& forecasts, Date now)
{
    ForecastMoment moment {
        .forecasts = forecasts.shared(), .hour = ForecastSelection::currentHour(now), .current = {}
    };
    const std::vector<SourceForecast>& list = forecasts;
    // Each slot of current belongs to the source at the same index of kAllWeatherSources.
    for (std::size_t i = 0; i < kAllWeatherSources.size(); ++i)
        moment.current[i] = ForecastSelection::newestCurrent(kAllWeatherSources[i], list, now);
    return moment;
}

// A moment whose list is gone is unlike even itself.
bool ForecastMoment::sameAs(const ForecastMoment& other) const
{
    // A list let go compares unlike whatever takes its address later.
    const auto list = forecasts.lock();
    return list && list == other.forecasts.lock() && hour == other.hour && current == other.current;
}

} // namespace tallyvane
