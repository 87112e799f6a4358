/*
 * Supplies the hourly table's column definitions, cell texts and height for two views, chosen by
 * the `atmosphere` flag. Columns and cells are separate lists matched by position, so callers must
 * pass the same flag to both.
 */
#include "Tallyvane/Weather/Analysis/AnalysisHourlyTable.h"

#include <algorithm>

#include "Tallyvane/Charts/MeterWindowLabels.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "WeatherCore/WeatherCondition.h"

namespace tallyvane::AnalysisHourlyTable {

namespace {

std::string hourTemperature(std::optional<double> celsius, TemperatureUnit unit)
{
    // An absent value takes the text measureText gives for one, so that temperature and wind gaps
    // read like those in the other cells.
    return celsius ? WeatherFormatting::temperature(*celsius, unit) : AnalysisPoints::measureText(std::nullopt, 0, "");
}

std::string hourWind(std::optional<double> kph, WindSpeedUnit unit)
{
    return kph ? WeatherFormatting::windSpeed(*kph, unit) : AnalysisPoints::measureText(std::nullopt, 0, "");
}

} // namespace

const std::vector<Column>& columns(bool atmosphere)
{
    // Both lists are static because the function returns a reference, which stays valid after the
    // call. Their order must follow cells(): eight entries here, seven for the atmosphere view.
    static const std::vector<Column> conditionsColumns { { "Time", 100, 120 }, { "Condition", 70, 90 },
        { "Temp", 55, 55 }, { "Feels", 55, 55 }, { "Rain mm", 60, 60 }, { "Rain %", 60, 60 }, { "Wind", 75, 75 },
        { "Humidity", 70, 70 } };
    static const std::vector<Column> atmosphereColumns { { "Time", 100, 120 }, { "Pressure", 85, 85 },
        { "Dew point", 75, 75 }, { "Direction", 70, 70 }, { "Gust", 75, 75 }, { "Cloud", 60, 60 },
        { "Clear-sky UV", 90, 90 } };
    return atmosphere ? atmosphereColumns : conditionsColumns;
}

std::vector<std::string> cells(const CombinedPoint& point, bool atmosphere, const WeatherSettings& settings,
    const Calendar& calendar, ClockText::HourCycle cycle)
{
    using AnalysisPoints::measureText;
    const auto time = MeterWindowLabels::readingTime(point.time, calendar, cycle);
    if (atmosphere)
        return { time, measureText(point.pressureHpa, 0, " hPa"),
            hourTemperature(point.dewPointC, settings.temperatureUnit), measureText(point.windDirection, 0, "\u00b0"),
            hourWind(point.gustKph, settings.windSpeedUnit), measureText(point.cloudPercent, 0, "%"),
            measureText(point.clearSkyUV, 1, "") };
    // The point stores a fraction, so 0.45 is shown as 45%; an absent value stays absent through
    // the scaling.
    const auto humidity = point.humidity ? std::optional(*point.humidity * 100) : std::nullopt;
    return { time, std::string(title(weatherConditionFromText(point.condition))),
        hourTemperature(point.temperature, settings.temperatureUnit),
        hourTemperature(point.apparentTemperature, settings.temperatureUnit), measureText(point.rainMm, 1, ""),
        measureText(point.rainChance, 0, ""), hourWind(point.windKph, settings.windSpeedUnit),
        measureText(humidity, 0, "%") };
}

int height(std::size_t rows)
{
    // Each row adds 25 to a base of 35, held between 180 and 440: 5 rows give 160, raised to 180;
    // 10 give 285; 17 give 460, cut to 440. Clamping comes before the conversion, so the value
    // always fits an int.
    return int(std::clamp<std::size_t>(25 * rows + 35, 180, 440));
}

} // namespace tallyvane::AnalysisHourlyTable
