/*
 * Compares one weather variable across several forecast sources, as chart content, a summary
 * sentence and short texts about each source. Data flows in one direction: items picks the usable
 * points in a window around now and numbers the runs of each source, plotted keeps the forecasts
 * that gave at least one item, and content and summary work from both results. All of these calls
 * must therefore use the same variable and context. Items name their source by its display name,
 * which is also how they are matched to a forecast again.
 */
#include "Tallyvane/Weather/Page/WeatherCompareChart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "MeterCore/Text.h"
#include "MeterCore/WholeNumbers.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Weather/Page/ChartMarkTexts.h"
#include "Tallyvane/Weather/Page/PageText.h"
#include "WeatherCore/WeatherInsights.h"

namespace tallyvane::WeatherCompareChart {

namespace {

// All three are in seconds. The window reaches from 1 hour back to 72 hours ahead, and a step of
// more than 6.5 hours breaks a line, so a 6-hourly source still draws as one.
constexpr double kWindowBack = 3600;
constexpr double kWindowAhead = 259200;
constexpr double kRunBreak = 23400;
// Open-Meteo's line: the desktop's standard pink, the same in light and dark.
const QColor kOpenMeteoPink(255, 45, 85);

} // namespace

std::string_view rawValue(Variable variable)
{
    // Indexed by the enum's value, so the order must be that of Variable. A new variable needs an
    // entry here and in the array of title.
    static constexpr std::array<std::string_view, 7> raw { "temperature", "rainChance", "wind", "gust", "humidity",
        "cloud", "pressure" };
    return raw[std::size_t(variable)];
}

std::optional<Variable> variableFromRawValue(std::string_view text)
{
    // The reverse of rawValue, by exact and case-sensitive comparison. Searching the list of
    // variables saves a second table that would have to be kept in step.
    for (Variable variable : kAllVariables)
        if (rawValue(variable) == text)
            return variable;
    return std::nullopt;
}

std::string_view title(Variable variable)
{
    static constexpr std::array<std::string_view, 7> titles { "Temperature", "Rain chance", "Wind", "Gusts", "Humidity",
        "Cloud", "Pressure" };
    return titles[std::size_t(variable)];
}

// Gives the figure in the unit that unitText names, so the two must change together. Temperature
// and wind are converted for display, and nullopt means the point lacks the figure.
std::optional<double> value(Variable variable, const ForecastPoint& point, const WeatherContext& context)
{
    const auto wind
        = [&](std::optional<double> kph) { return kph ? std::optional(context.windSpeed(*kph)) : std::nullopt; };
    switch (variable) {
    case Variable::temperature:
        return context.temperature(point.temperature);
    case Variable::rainChance:
        return point.rainChance;
    case Variable::wind:
        return wind(point.windKph);
    case Variable::gust:
        return wind(point.gustKph);
    case Variable::humidity:
        // Humidity is held as a share, so 0.65 becomes 65 to match the percent sign.
        return point.humidity ? std::optional(*point.humidity * 100) : std::nullopt;
    case Variable::cloud:
        return point.cloudPercent;
    case Variable::pressure:
        return point.pressureHpa;
    }
    return std::nullopt;
}

std::string unitText(Variable variable, const WeatherContext& context)
{
    // The text brings its own leading space where one belongs, so callers append it directly to
    // the number, as in "12°" or "1013 hPa". The default covers the three percentages: rain
    // chance, humidity and cloud.
    switch (variable) {
    case Variable::temperature:
        return "\u00b0";
    case Variable::wind:
    case Variable::gust:
        return " " + std::string(context.windUnitLabel());
    case Variable::pressure:
        return " hPa";
    default:
        return "%";
    }
}

std::vector<Item> items(
    const std::vector<SourceForecast>& forecasts, Variable variable, const WeatherContext& context, Date now)
{
    std::vector<Item> result;
    const Date from = now - Seconds(kWindowBack);
    const Date to = now + Seconds(kWindowAhead);
    for (const auto& forecast : forecasts) {
        const std::string raw(tallyvane::rawValue(forecast.source));
        const std::string name(displayName(forecast.source));
        // Runs are counted separately for each source, starting at 0.
        int run = 0;
        std::optional<Date> remembered;
        for (const auto& point : forecast.points) {
            // Both ends of the window are included.
            if (point.time < from || point.time > to)
                continue;
            const auto v = value(variable, point, context);
            if (!v || !std::isfinite(*v)) {
                remembered.reset();
                continue;
            }
            // 6 hours between neighbouring usable points are 21,600 seconds and continue the run;
            // 7 hours are 25,200 and start the next. The first point has nothing to be measured
            // against and stays in run 0.
            if (remembered && (point.time - *remembered).count() > kRunBreak)
                ++run;
            remembered = point.time;
            // The first field joins the source and the time in seconds into a key for the item.
            // The run joins the source and the counter, so run 0 of one source differs from run 0
            // of another.
            result.push_back({ raw + Text::shortestDecimal(unixSeconds(point.time)), name, raw + std::to_string(run),
                point.time, *v });
        }
    }
    return result;
}

std::vector<SourceForecast> plotted(const std::vector<SourceForecast>& forecasts, const std::vector<Item>& items)
{
    std::vector<SourceForecast> result;
    for (const auto& forecast : forecasts) {
        const std::string_view name = displayName(forecast.source);
        // The input order is kept, and it becomes the order of the series and of the summary. A
        // source drops out when its points all lie outside the window or lack the variable.
        if (std::any_of(items.begin(), items.end(), [&](const Item& item) { return item.source == name; }))
            result.push_back(forecast);
    }
    return result;
}

// Works in two ways: with a selection it lists each plotted source's value near that time, and
// without one it names the time at which the sources differ most.
std::string summary(const std::vector<Item>& items, const std::vector<SourceForecast>& plottedForecasts,
    Variable variable, const WeatherContext& context, Date now, std::optional<Date> selection)
{
    const std::string unit = unitText(variable, context);
    if (selection) {
        std::string text = context.dayTimeLabel(*selection) + ": ";
        bool first = true;
        for (const auto& forecast : plottedForecasts) {
            const std::string_view name = displayName(forecast.source);
            const Item* nearest = nullptr;
            for (const auto& item : items) {
                const double distance = std::abs((item.time - *selection).count());
                // An item counts within 5,400 seconds, 1.5 hours, of the selection. That is half
                // the step of a 3-hourly source, so one of its points is in reach anywhere between
                // two of them; a 6-hourly source can show a dash.
                if (item.source != name || distance > 5400)
                    continue;
                // The strict comparison keeps the first of two items at equal distance.
                if (!nearest || distance < std::abs((nearest->time - *selection).count()))
                    nearest = &item;
            }
            text += (first ? "" : " \u00b7 ") + std::string(name) + " "
                + (nearest ? PageText::whole(nearest->value) + unit : std::string("\u2014"));
            first = false;
        }
        return text;
    }
    if (plottedForecasts.empty())
        return "No source";
    // A single source has nothing to be compared with, so it is only named.
    if (plottedForecasts.size() == 1)
        return std::string(displayName(plottedForecasts.front().source)) + " only";
    const double seconds = unixSeconds(now);
    // The search starts at the next full hour in Unix time: 14:20 UTC gives 15:00, and exactly
    // 15:00 stays.
    const Date from = dateFromUnixSeconds(std::ceil(seconds / 3600) * 3600);
    const auto spread = WeatherInsights::largestDisagreement(
        plottedForecasts, [&](const ForecastPoint& p) { return value(variable, p, context); }, from,
        now + Seconds(kWindowAhead));
    // No comparable values give an empty text.
    if (!spread)
        return {};
    // Small spreads keep one decimal, since whole numbers would hide much of them: 3.27 reads
    // "3.3" and 12.6 reads "13".
    const std::string amount
        = spread->spread < 10 ? fmt::format("{:.1f}", spread->spread) : PageText::whole(spread->spread);
    return "Biggest spread " + amount + unit + " \u00b7 " + context.dayTimeLabel(spread->time);
}

std::string sourceCaption(const SourceForecast& forecast, const WeatherContext& context, Date now)
{
    // Minus infinity lets any finite time replace it, and the maximum does not depend on the
    // points being in order. Without points it is not used, and the days are 0.
    double latest = -INFINITY;
    for (const auto& point : forecast.points)
        latest = std::max(latest, unixSeconds(point.time));
    double days = forecast.points.empty() ? 0 : (latest - unixSeconds(now)) / 86400;
    // Negating the comparison catches NaN as well as a forecast that ends before now; both read
    // 0.0 days.
    if (!(days > 0))
        days = 0;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < forecast.points.size(); ++i)
        gaps.push_back((forecast.points[i].time - forecast.points[i - 1].time).count());
    std::string cadence = "hourly";
    // The limit lies 100 seconds above an hour, so slightly uneven hourly steps still count as
    // hourly.
    if (!gaps.empty() && *std::max_element(gaps.begin(), gaps.end()) > 3700) {
        // The first gap picks the wording. Gaps of 3, 3 and 6 hours begin above an hour and use
        // the smallest, "3-hourly"; gaps of 1, 1 and 6 begin hourly and use the largest, "hourly,
        // then 6-hourly".
        if (gaps.front() > 3700)
            cadence = PageText::whole(*std::min_element(gaps.begin(), gaps.end()) / 3600) + "-hourly";
        else
            cadence = fmt::format("hourly, then {}-hourly",
                truncatedTowardZero(*std::max_element(gaps.begin(), gaps.end()) / 3600).value_or(0));
    }
    std::string caption = fmt::format("{:.1f} days \u00b7 {}", days, cadence);
    if (forecast.issuedAt)
        caption += std::string(forecast.source == WeatherSource::gfs ? " \u00b7 model run " : " \u00b7 updated ")
            + context.shortTime(*forecast.issuedAt);
    if (forecast.stationDistanceMetres)
        caption += " \u00b7 station " + PageText::whole(*forecast.stationDistanceMetres / 1000) + " km";
    return caption;
}

const std::array<FieldCheck, 9>& fieldChecks()
{
    // Each entry pairs a label with a test of one point. The temperature test is constant because
    // a point holds its temperature as a plain value, so one point is enough to list it. The order
    // here is the order in fieldList.
    static constexpr std::array<FieldCheck, 9> checks { {
        { "Temp", [](const ForecastPoint&) { return true; } },
        { "Rain %", [](const ForecastPoint& p) { return p.rainChance.has_value(); } },
        { "Rain mm", [](const ForecastPoint& p) { return p.rainMm.has_value(); } },
        { "Wind", [](const ForecastPoint& p) { return p.windKph.has_value(); } },
        { "Gust", [](const ForecastPoint& p) { return p.gustKph.has_value(); } },
        { "Humidity", [](const ForecastPoint& p) { return p.humidity.has_value(); } },
        { "Pressure", [](const ForecastPoint& p) { return p.pressureHpa.has_value(); } },
        { "Cloud", [](const ForecastPoint& p) { return p.cloudPercent.has_value(); } },
        { "UV", [](const ForecastPoint& p) { return p.clearSkyUV.has_value(); } },
    } };
    return checks;
}

std::string fieldList(const SourceForecast& forecast)
{
    std::string list;
    for (const auto& [label, holds] : fieldChecks())
        if (std::any_of(forecast.points.begin(), forecast.points.end(), holds))
            list += (list.empty() ? "" : ", ") + std::string(label);
    return list;
}

std::string sourceColorKey(WeatherSource source)
{
    // An empty key stands for a source without a palette entry, and both users of the key then
    // take the fixed pink. With no default label, compilers can warn when a new source is not
    // handled here.
    switch (source) {
    case WeatherSource::metNorway:
        return "blue";
    case WeatherSource::brightSky:
        return "red";
    case WeatherSource::nws:
        return "teal";
    case WeatherSource::gdps:
        return "yellow";
    case WeatherSource::gfs:
        return "purple";
    case WeatherSource::apple:
        return "orange";
    case WeatherSource::weatherAPI:
        return "green";
    case WeatherSource::pirateWeather:
        return "claude";
    case WeatherSource::visualCrossing:
        return "codex";
    case WeatherSource::openMeteo:
        break;
    }
    return {};
}

QColor sourceColor(WeatherSource source)
{
    const auto* named = MeterChartStyle::byKey(sourceColorKey(source));
    // The colour is resolved at the time of the call, so a caller that keeps it must ask again
    // after a change between light and dark.
    return named ? named->resolve() : kOpenMeteoPink;
}

std::string chartName(Variable variable)
{
    return std::string(title(variable)) + " by source";
}

std::vector<std::pair<double, std::string>> axisMarks(
    std::pair<Date, Date> domain, const Calendar& calendar, ClockText::HourCycle cycle)
{
    std::vector<std::pair<double, std::string>> marks;
    // Every real hour is visited, so an hour a clock change repeats or skips is handled as the
    // calendar has it.
    Date hour = calendar.startOfHour(domain.first);
    // The start of the hour can lie before the domain: a window from 14:20 gives 14:00, which is
    // moved on to 15:00.
    if (hour < domain.first)
        hour = hour + Seconds(3600);
    // The negated comparison includes a mark that falls exactly on the end of the domain.
    for (; !(domain.second < hour); hour = hour + Seconds(3600)) {
        const auto local = calendar.local(hour);
        // Only local midnight and noon remain. The minute is tested as well because steps of 3,600
        // seconds can land on a half hour after a half-hour clock change.
        if (local.minute != 0 || local.hour % 12 != 0)
            continue;
        marks.emplace_back(unixSeconds(hour), ClockText::weekday(local) + " " + ClockText::hour(local, cycle));
    }
    return marks;
}

ChartContent content(const std::vector<Item>& items, const std::vector<SourceForecast>& plottedForecasts,
    Variable variable, const WeatherContext& context)
{
    ChartContent content;
    // The window is measured from context.now, so items should have been built with the same time;
    // otherwise its points can fall outside the axis.
    const std::pair window { context.now - Seconds(kWindowBack), context.now + Seconds(kWindowAhead) };
    content.xDomain = { unixSeconds(window.first), unixSeconds(window.second) };
    content.xTicks = axisMarks(window, context.calendar, context.hourCycle);
    content.xTickLines = true;
    content.yAxisLabel = std::string(title(variable));
    // The pointer picks the selection; the summary under the chart reads it out, and its rule
    // stays at half strength behind the lines. The hour names the rule to assistive technology.
    content.readout = [context](double x) {
        // The callback holds a copy of the context because it runs after this function has
        // returned. The position is passed back as it came, without snapping to a point.
        return std::optional(ChartReadout { x, context.dayTimeLabel(dateFromUnixSeconds(x)), 0.5 });
    };
    content.readoutRuleName = "Selected";
    ChartMarkTexts marks(content, context);
    const std::string unit = unitText(variable, context);
    for (const auto& forecast : plottedForecasts) {
        const std::string name(displayName(forecast.source));
        // A named colour is resolved as the chart paints, so the lines follow light and dark.
        const std::string colorKey = sourceColorKey(forecast.source);
        const auto paintInSourceColor = [&colorKey](ChartSeries& series) {
            series.colorKey = colorKey;
            if (colorKey.empty())
                series.fixedColor = kOpenMeteoPink;
        };
        std::vector<ChartSeries> runs;
        for (const auto& item : items) {
            if (item.source != name)
                continue;
            // A series is named by source, a space and run, so cutting the source name and one
            // character gives the run back: "ABC abc0" cut by 4 is "abc0". This needs the items of
            // a run to follow one another, as items returns them; a run that came back later would
            // start a second series.
            if (runs.empty() || runs.back().points.empty() || item.run != runs.back().name.substr(name.size() + 1)) {
                ChartSeries run;
                run.name = name + " " + item.run;
                paintInSourceColor(run);
                run.lineWidth = 2;
                runs.push_back(std::move(run));
            }
            const double x = unixSeconds(item.time);
            runs.back().points.push_back({ x, item.value, 0, kChartGap });
            // One element per value: a source's extra dots sit on its line and would only repeat it.
            marks.add(name, { x, item.value, item.value },
                { { "Time", marks.time(x) }, { title(variable), PageText::whole(item.value, unit) },
                    { "Run", item.run }, { "Source", name } });
        }
        // This source also gets a dot at each value. One series gathers the points of all its
        // runs, so it is built once they are complete, and before the loop below moves them away.
        // Being added last, it follows the lines in the series order.
        if (forecast.source == WeatherSource::gfs) {
            ChartSeries dots;
            dots.name = name;
            dots.mark = ChartMark::point;
            paintInSourceColor(dots);
            dots.symbolRadius = symbolRadiusForSize(dots.symbol, 16);
            for (const auto& run : runs)
                dots.points.insert(dots.points.end(), run.points.begin(), run.points.end());
            runs.push_back(std::move(dots));
        }
        for (auto& run : runs)
            content.series.push_back(std::move(run));
    }
    double low = INFINITY, high = -INFINITY;
    for (const auto& item : items) {
        low = std::min(low, item.value);
        high = std::max(high, item.value);
    }
    // Temperature and pressure are fitted to the data; the other variables start at zero.
    const bool fitted = variable == Variable::temperature || variable == Variable::pressure;
    // Without items the limits keep their start values, so low stays above high and the vertical
    // domain is left at its default.
    if (low <= high)
        content.yDomain = ChartScale::automaticRange(low, high, !fitted);
    return content;
}

} // namespace tallyvane::WeatherCompareChart
