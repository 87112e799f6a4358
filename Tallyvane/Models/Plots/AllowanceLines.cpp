/*
 * Turns allowance readings into chart data: byTime() gives each history point its x in Unix
 * seconds, and stepped() feeds those to a StepLine that breaks between runs. line() and rule()
 * both start from allowanceMark(), which sets name, colour, width and dashes, and then add their
 * points. Nothing is kept between calls.
 */
#include "Tallyvane/Models/Plots/AllowanceLines.h"

#include "Tallyvane/Models/Plots/StepLine.h"

namespace tallyvane {

AllowanceColor AllowanceColor::keyed(std::string key, double opacity)
{
    AllowanceColor color { QColor() };
    color.key = std::move(key);
    color.opacity = opacity;
    return color;
}

namespace AllowanceLines {

namespace {

ChartSeries allowanceMark(
    std::string name, ChartMark mark, AllowanceColor color, double width, std::vector<double> dashPattern)
{
    ChartSeries series;
    series.name = std::move(name);
    series.mark = mark;
    series.fixedColor = color.fixed;
    // An empty key means a fixed colour, so colorKey stays as ChartSeries made it.
    if (!color.key.empty())
        series.colorKey = std::move(color.key);
    series.opacity = color.opacity;
    series.lineWidth = width;
    series.dashPattern = std::move(dashPattern);
    return series;
}

} // namespace

std::vector<AllowanceLinePoint> byTime(const std::vector<QuotaHistoryPoint>& points)
{
    // The order of `points` is kept, not sorted, so they have to come in ascending by time.
    std::vector<AllowanceLinePoint> result;
    result.reserve(points.size());
    for (const auto& point : points)
        result.push_back({ unixSeconds(point.row.time()), point.row.used, point.run });
    return result;
}

std::vector<ChartPoint> stepped(const std::vector<AllowanceLinePoint>& points)
{
    StepLine line;
    line.reserve(points.size());
    const AllowanceLinePoint* previous = nullptr;
    for (const auto& point : points) {
        // The third argument joins a point to the one before it; the first point has none and so
        // starts a line, like any new run.
        line.add(point.x, point.used, previous && previous->run == point.run);
        previous = &point;
    }
    return line.take();
}

ChartSeries line(std::string name, std::vector<ChartPoint> points, AllowanceColor color, double width,
    std::vector<double> dashPattern)
{
    auto series = allowanceMark(std::move(name), ChartMark::line, std::move(color), width, std::move(dashPattern));
    series.points = std::move(points);
    return series;
}

ChartSeries rule(std::string name, double x, AllowanceColor color, double width, std::vector<double> dashPattern)
{
    auto series = allowanceMark(std::move(name), ChartMark::rule, std::move(color), width, std::move(dashPattern));
    // A rule needs only its x, so y holds kChartGap in place of a value.
    series.points = { { x, kChartGap } };
    return series;
}

bool inDomain(Date date, std::pair<Date, Date> domain)
{
    return date >= domain.first && date <= domain.second;
}

} // namespace AllowanceLines

} // namespace tallyvane
