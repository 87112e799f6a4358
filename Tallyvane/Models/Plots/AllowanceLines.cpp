#include "Tallyvane/Models/Plots/AllowanceLines.h"

#include "Tallyvane/Models/Plots/StepLine.h"

namespace tallyvane::AllowanceLines {

std::vector<AllowanceLinePoint> byTime(const std::vector<QuotaHistoryPoint>& points)
{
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
        line.add(point.x, point.used, previous && previous->run == point.run);
        previous = &point;
    }
    return line.take();
}

ChartSeries line(
    std::string name, std::vector<ChartPoint> points, QColor color, double width, std::vector<double> dashPattern)
{
    ChartSeries series;
    series.name = std::move(name);
    series.mark = ChartMark::line;
    series.fixedColor = color;
    series.points = std::move(points);
    series.lineWidth = width;
    series.dashPattern = std::move(dashPattern);
    return series;
}

ChartSeries rule(std::string name, double x, QColor color, double width, std::vector<double> dashPattern)
{
    ChartSeries series;
    series.name = std::move(name);
    series.mark = ChartMark::rule;
    series.fixedColor = color;
    series.points = { { x, kChartGap } };
    series.lineWidth = width;
    series.dashPattern = std::move(dashPattern);
    return series;
}

bool inDomain(Date date, std::pair<Date, Date> domain)
{
    return date >= domain.first && date <= domain.second;
}

} // namespace tallyvane::AllowanceLines
