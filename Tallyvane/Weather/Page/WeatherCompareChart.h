#pragma once

#include <QColor>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// The source comparison: every source's own values of one variable over the next three days.
namespace WeatherCompareChart {

enum class Variable { temperature, rainChance, wind, gust, humidity, cloud, pressure };
inline constexpr std::array<Variable, 7> kAllVariables { Variable::temperature, Variable::rainChance, Variable::wind,
    Variable::gust, Variable::humidity, Variable::cloud, Variable::pressure };

std::string_view rawValue(Variable variable);
std::optional<Variable> variableFromRawValue(std::string_view text); // exact
std::string_view title(Variable variable);
// The point's value for the variable in display units; none when the point lacks it.
std::optional<double> value(Variable variable, const ForecastPoint& point, const WeatherContext& context);
std::string unitText(Variable variable, const WeatherContext& context);

// One plotted value; `run` keys the line, so a gap of more than 6.5 hours breaks it.
struct Item {
    std::string id;
    std::string source; // display name
    std::string run;
    Date time;
    double value = 0;
    bool operator==(const Item&) const = default;
};

std::vector<Item> items(
    const std::vector<SourceForecast>& forecasts, Variable variable, const WeatherContext& context, Date now);
// The forecasts that have at least one item, in their order.
std::vector<SourceForecast> plotted(const std::vector<SourceForecast>& forecasts, const std::vector<Item>& items);
std::string summary(const std::vector<Item>& items, const std::vector<SourceForecast>& plotted, Variable variable,
    const WeatherContext& context, Date now, std::optional<Date> selection);
// "3.5 days · hourly, then 6-hourly · updated 14:05 · station 12 km"
std::string sourceCaption(const SourceForecast& forecast, const WeatherContext& context, Date now);
// A field a source may supply: its label in the list and whether a point carries it.
struct FieldCheck {
    std::string_view label;
    bool (*holds)(const ForecastPoint&);
};
// The nine fields in the list's order, from "Temp" (every point has one) to "UV".
const std::array<FieldCheck, 9>& fieldChecks();
// The labels of the fields that at least one point carries: "Temp, Rain %, Wind".
std::string fieldList(const SourceForecast& forecast);
// A source's chart colour by its key (`MeterChartStyle::byKey`); empty for Open-Meteo, drawn in the
// desktop's pink.
std::string sourceColorKey(WeatherSource source);
// That colour as the current appearance has it.
QColor sourceColor(WeatherSource source);

// What assistive technology calls the chart of a variable: "Temperature by source".
std::string chartName(Variable variable);
// A mark at every local midnight and noon in the domain: the weekday and the hour, "Tue 12 PM"
// on a 12-hour clock and "Tue 12" on a 24-hour one, each with a grid line.
std::vector<std::pair<double, std::string>> axisMarks(
    std::pair<Date, Date> domain, const Calendar& calendar, ClockText::HourCycle cycle);
// The window from an hour before the context's present to three days ahead, marked every 12 hours.
ChartContent content(const std::vector<Item>& items, const std::vector<SourceForecast>& plotted, Variable variable,
    const WeatherContext& context);

} // namespace WeatherCompareChart
} // namespace tallyvane
