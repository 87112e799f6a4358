/*
 * Turns history graph data into plot coordinates. make sets up one ChartFrame, runs each series
 * through it, and then places the axis labels and the inspection rule. Marks and value labels use
 * the same plot rectangle and scaleTop, so a percentage has the same height in both. fractionAt
 * goes the other way, from a pointer's x to the fraction that make takes as its inspection.
 */
#include "Tallyvane/Models/UsageHistoryChartLayout.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace tallyvane {

namespace {

struct ChartFrame {
    QRectF plot;
    Date start;
    double span;
    double top;

    std::optional<QPointF> place(const HistoryGraphPoint& point) const
    {
        const double fraction = (point.date - start).count() / span;
        // Written as a negated range test so that a NaN fraction is turned away too. With a span
        // of 604,800 seconds, a point 302,400 seconds after start gives 0.5.
        if (!(fraction >= 0 && fraction <= 1))
            return std::nullopt;
        // A value over the top is drawn at the upper edge rather than dropped: 120 on a top of 100
        // gives 1.
        const double share = std::clamp(point.usedPercent / top, 0.0, 1.0);
        return QPointF(plot.left() + fraction * plot.width(), plot.bottom() - share * plot.height());
    }
};

UsageHistoryChartLayout::SeriesMarks seriesMarks(const HistoryGraphSeries& line, const ChartFrame& frame, bool shade)
{
    UsageHistoryChartLayout::SeriesMarks marks;
    marks.provider = line.provider;
    // Holds one slot per point, empty ones included, because the segments address points by index.
    std::vector<std::optional<QPointF>> placed;
    placed.reserve(line.points.size());
    for (const auto& point : line.points) {
        placed.push_back(frame.place(point));
        if (placed.back())
            marks.marker = placed.back();
    }
    const auto count = static_cast<std::int64_t>(placed.size());
    for (const auto& segment : line.segments) {
        if (segment.startIndex < 0 || segment.endIndex < 0 || segment.startIndex >= count || segment.endIndex >= count)
            continue;
        const auto& from = placed[static_cast<std::size_t>(segment.startIndex)];
        const auto& to = placed[static_cast<std::size_t>(segment.endIndex)];
        if (!from || !to)
            continue;
        // The earlier reading holds until the later one's time, then the line jumps.
        const QPointF corner(to->x(), from->y());
        if (shade && !segment.isGap) {
            const double base = frame.plot.bottom();
            marks.areas.push_back({ *from, corner, *to, QPointF(to->x(), base), QPointF(from->x(), base) });
        }
        marks.steps.push_back({ { *from, corner, *to }, segment.isGap });
    }
    return marks;
}

} // namespace

UsageHistoryChartLayout UsageHistoryChartLayout::make(const HistoryGraphData& data, HistoryRange range, bool shadeArea,
    Date now, std::optional<double> inspection, QSizeF size, const Insets& plotInsets, const ModelTimeFormat& format)
{
    UsageHistoryChartLayout layout;
    // At least 1, so a size smaller than its insets still leaves a plot that fractionAt can divide
    // by.
    const double width = std::max(size.width() - plotInsets.leading - plotInsets.trailing, 1.0);
    const double height = std::max(size.height() - plotInsets.top - plotInsets.bottom, 1.0);
    layout.plot = QRectF(plotInsets.leading, plotInsets.top, width, height);
    layout.scaleTop = range == HistoryRange::day ? 100 : data.yAxisUpperBound();
    const double seconds = span(range);
    const ChartFrame frame { layout.plot, now - Seconds(seconds), seconds, layout.scaleTop };

    for (const auto& line : data.series)
        layout.series.push_back(seriesMarks(line, frame, shadeArea));

    const auto top = static_cast<int>(layout.scaleTop);
    for (int k = 5; k >= 0; --k) {
        // Whole-number division, so a top of 33 gives 33, 26, 19, 13, 6 and 0. The position uses
        // the rounded value and so matches the printed number.
        const int value = top * k / 5;
        layout.valueLabels.push_back(
            { layout.plot.bottom() - layout.plot.height() * value / layout.scaleTop, fmt::format("{}%", value) });
    }
    const auto timeAt = [&](double fraction) { return layout.plot.left() + fraction * layout.plot.width(); };
    if (range == HistoryRange::week) {
        for (int day = 0; day <= 7; ++day) {
            const Date time = frame.start + Seconds(day * 86'400.0);
            layout.timeLabels.push_back({ timeAt(day / 7.0), day == 7 ? "Now" : format.abbreviatedWeekday(time) });
        }
    } else {
        for (const double fraction : { 0.0, 0.5, 1.0 })
            layout.timeLabels.push_back(
                { timeAt(fraction), format.hourText(frame.start + Seconds(fraction * seconds)) });
    }
    if (inspection)
        layout.inspectionX = timeAt(*inspection);
    return layout;
}

double UsageHistoryChartLayout::fractionAt(double x) const
{
    // A plot of zero width, as in a default layout, divides to infinity or NaN and gives 0.
    const double fraction = (x - plot.left()) / plot.width();
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
}

} // namespace tallyvane
