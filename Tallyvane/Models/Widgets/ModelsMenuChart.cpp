/*
 * Computes where everything in the allowance chart goes. build() fixes the time span and plot
 * height first, since every position depends on them, then places the grid, each provider's step
 * line and week forecast, the labels and the hover line. It works in a frame whose top is 0 and
 * moves the result down once at the end. Samples must be sorted by time, because the visible ones
 * are found by binary search and joined in order.
 */
#include "Tallyvane/Models/Widgets/ModelsMenuChart.h"

#include <QTransform>

#include <algorithm>

namespace tallyvane::ModelsMenuChart {

namespace {

constexpr double kDay = 86'400;
constexpr double kLabelInset = 12;

double plotHeightOf(QSizeF size)
{
    return size.height() - kLabelBand;
}

// Moves every stored y down by `top`. Positions held as x alone (now, reset, hover and label
// centres) need no change, and the painter derives their heights from content.top. Any new mark
// with a y of its own must be shifted here too, or it will sit too high by the overhang.
void lower(Content& content, double top)
{
    const QTransform down = QTransform::fromTranslate(0, top);
    content.top = top;
    if (content.forecastZone)
        content.forecastZone->translate(0, top);
    for (auto& line : content.grid)
        line.y += top;
    for (auto& series : content.series) {
        series.line = down.map(series.line);
        if (!series.forecast)
            continue;
        auto& marks = *series.forecast;
        marks.band = down.map(marks.band);
        marks.line = down.map(marks.line);
        if (marks.capDot)
            marks.capDot = down.map(*marks.capDot);
    }
}

} // namespace

Span chartWindow(ModelsMenuRange range, Date now)
{
    if (range == ModelsMenuRange::week)
        return { now - Seconds(3 * kDay), now + Seconds(4 * kDay) };
    return { now - Seconds(kDay), now };
}

double xPosition(Date date, const Span& span, double width)
{
    // The divisor is never zero for spans from chartWindow, which last one or seven days. In a
    // week chart 280 wide, now lies at 280 * 3 / 7 = 120.
    return width * (date - span.start).count() / (span.end - span.start).count();
}

double yPosition(double used, double plotHeight)
{
    // In a plot 118 high, 0% lies at 114, 50% at 61, 100% at 8 and 110% at -2.6, just above the
    // plot.
    return (plotHeight - 4) - std::min(used, 110.0) / 100 * (plotHeight - 12);
}

std::vector<AllowanceSample> visibleSamples(const std::vector<AllowanceSample>& samples, Date start, Date now)
{
    // Finds the first sample at or after the start. One exactly at the start is therefore shown as
    // itself, not as the carried-in one.
    const auto first = std::lower_bound(
        samples.begin(), samples.end(), start, [](const AllowanceSample& s, Date t) { return s.time < t; });
    std::vector<AllowanceSample> visible;
    if (first != samples.begin()) {
        const auto& before = *std::prev(first);
        // Without this sample the line would begin in mid-chart at the first reading. A 40%
        // reading from before the start enters at 40 if its window resets after the start, else at
        // 0.
        visible.push_back({ start, before.reset > start ? before.used : 0, before.reset });
    }
    for (auto it = first; it != samples.end() && it->time <= now; ++it)
        visible.push_back(*it);
    return visible;
}

std::vector<AxisLabel> axisLabels(ModelsMenuRange range, Date now, const ModelTimeFormat& format)
{
    if (range == ModelsMenuRange::day) {
        const Date start = now - Seconds(kDay);
        return { { start, "24 h ago" }, { start + Seconds(kDay / 2), "12 h" }, { now, "Now" } };
    }
    std::vector<AxisLabel> labels;
    // Seven labels from the chart's start on; its end, four days ahead, gets none.
    for (int i = -3; i <= 3; ++i) {
        const Date date = now + Seconds(i * kDay);
        labels.push_back({ date, i == 0 ? std::string("Now") : format.abbreviatedWeekday(date) });
    }
    return labels;
}

QPolygonF stepPath(const std::vector<AllowanceSample>& visible, const Span& span, Date now, QSizeF size)
{
    QPolygonF line;
    if (visible.empty())
        return line;
    const double plot = plotHeightOf(size);
    // Keeps a time before the span on the left edge instead of outside the chart.
    const auto x = [&](Date date) { return std::max(0.0, xPosition(date, span, size.width())); };
    double level = yPosition(visible.front().used, plot);
    line.reserve(qsizetype(visible.size()) * 2 + 1);
    line << QPointF(x(visible.front().time), level);
    for (std::size_t i = 1; i < visible.size(); ++i) {
        const double at = x(visible[i].time);
        // The corner at the old level must come before the new level is taken, or the line would
        // slope. Samples of 20% and 50% give four points: 20% at the first time, 20% and 50% at
        // the second, and 50% at now.
        line << QPointF(at, level);
        level = yPosition(visible[i].used, plot);
        line << QPointF(at, level);
    }
    line << QPointF(xPosition(now, span, size.width()), level);
    return line;
}

std::optional<Forecast> forecast(const ModelInsights& insights, const Span& span, Date now, QSizeF size)
{
    if (!insights.projection || !insights.weekly)
        return std::nullopt;
    const auto& projection = *insights.projection;
    const auto lowest = projection.lowestAtReset();
    const auto highest = projection.highestAtReset();
    if (!lowest || !highest)
        return std::nullopt;
    const double plot = plotHeightOf(size);
    const double width = size.width();
    const double used = insights.weekly->used;
    const Date reset = projection.reset;
    const double edgeX = xPosition(std::min(span.end, reset), span, width);
    const double toReset = (reset - now).count();
    const double shown = (span.end - now).count();
    // The share of the way to the reset that the chart shows. With 6 days to the reset and 4 shown
    // it is 2/3, so use of 40 with projected values 60 and 80 ends at 53.3 and 66.7. A reset
    // inside the chart gives 1, the full projected values. Below one second the division is
    // skipped to avoid a zero divisor, and the minimum again yields 1 for the week span.
    const double fraction = std::min(toReset >= 1 ? shown / toReset : shown, 1.0);
    const double low = used + (*lowest - used) * fraction;
    const double high = used + (*highest - used) * fraction;
    const QPointF start(xPosition(now, span, width), yPosition(used, plot));

    Forecast marks;
    marks.band << start << QPointF(edgeX, yPosition(high, plot)) << QPointF(edgeX, yPosition(low, plot));
    marks.line = QLineF(start, QPointF(edgeX, yPosition((low + high) / 2, plot)));
    if (reset <= span.end)
        marks.resetX = xPosition(reset, span, width);
    if (const auto limit = projection.limitDate(now); limit && *limit <= span.end)
        marks.capDot = QPointF(xPosition(*limit, span, width), yPosition(100, plot));
    return marks;
}

Content build(const std::vector<const ModelInsights*>& shown, ModelsMenuRange range, Date now,
    std::optional<Date> hover, QSizeF size, const ModelTimeFormat& format, double top)
{
    Content content;
    content.span = chartWindow(range, now);
    content.size = size;
    content.plotHeight = plotHeightOf(size);
    const double width = size.width();
    content.nowX = xPosition(now, content.span, width);
    const bool week = range == ModelsMenuRange::week;
    // The day chart ends at now and has no future to shade or forecast.
    if (week)
        content.forecastZone = QRectF(content.nowX, 0, std::max(0.0, width - content.nowX), content.plotHeight);
    for (const double value : { 50.0, 100.0 })
        content.grid.push_back({ value, yPosition(value, content.plotHeight) });
    for (const ModelInsights* insights : shown) {
        Series series { insights->kind,
            stepPath(visibleSamples(insights->samples, content.span.start, now), content.span, now, size),
            week ? forecast(*insights, content.span, now, size) : std::nullopt };
        content.series.push_back(std::move(series));
    }
    for (auto& label : axisLabels(range, now, format)) {
        // Nested min and max stay defined even if the chart is narrower than both insets together,
        // where std::clamp would not be; the right-hand limit then wins.
        const double centre
            = std::min(width - kLabelInset, std::max(kLabelInset, xPosition(label.date, content.span, width)));
        // Must be read before the next statement moves the text away.
        const bool isNow = label.text == "Now";
        content.labels.push_back({ std::move(label.text), centre, isNow });
    }
    // Not clamped: a hover kept while `now` advances can slide out of the span and get a position
    // outside the frame.
    if (hover)
        content.hoverX = xPosition(*hover, content.span, width);
    lower(content, top);
    return content;
}

Date hoverTime(double x, const Span& span, double width)
{
    // The inverse of xPosition, so width must not be zero. At width 280, x = 120 in the week chart
    // gives three days after the start, which is now.
    return span.start + (span.end - span.start) * (x / width);
}

} // namespace tallyvane::ModelsMenuChart
