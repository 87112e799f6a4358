/*
 * Builds the hourly strip's cells, pairing each of the forecast's leading hours with its formatted
 * hour, condition, daylight flag and temperature in the chosen unit.
 */
#include "Tallyvane/Weather/Dashboard/HourlyStripContent.h"

#include <algorithm>

#include "Tallyvane/Weather/WeatherFormatting.h"

namespace tallyvane {

std::vector<HourlyStripCell> HourlyStripCell::cells(
    const ConsensusForecast& forecast, const WeatherSettings& settings, const QLocale& locale, const QTimeZone& zone)
{
    std::vector<HourlyStripCell> result;
    // A shorter forecast gives fewer cells and an empty one gives none: 5 hours make 5 cells, 48
    // make 12.
    const std::size_t count = std::min(kMaximumCells, forecast.hourly.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto& sample = forecast.hourly[i];
        result.push_back({ WeatherFormatting::hourLabel(sample.date, locale, zone), sample.condition,
            forecast.isDaylight(sample.date),
            WeatherFormatting::temperature(sample.temperatureC, settings.temperatureUnit) });
    }
    return result;
}

} // namespace tallyvane
