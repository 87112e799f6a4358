#include "Tallyvane/System/Page/CPUStackContent.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::CPUStackContent {

namespace {

std::string stepLabel(Date time, bool live, const Calendar& calendar, ClockText::HourCycle cycle)
{
    const auto local = calendar.local(time);
    return live ? ClockText::hourMinute(local, cycle)
                : ClockText::weekday(local) + " " + ClockText::hourMinute(local, cycle);
}

} // namespace

double totalCores(const std::vector<CPUPoint>& series, const std::string& name)
{
    double total = 0;
    for (const auto& point : series)
        if (point.name == name)
            total += point.cores;
    return total;
}

std::vector<std::string> bandOrder(const std::vector<CPUPoint>& series)
{
    std::vector<std::string> names;
    std::unordered_map<std::string, double> totals;
    for (const auto& point : series) {
        auto [entry, added] = totals.try_emplace(point.name, 0.0);
        entry->second += point.cores;
        if (added)
            names.push_back(point.name);
    }
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        if (a == CPURows::kOther)
            return false;
        if (b == CPURows::kOther)
            return true;
        return totals[b] < totals[a];
    });
    return names;
}

std::string readout(const std::vector<CPUPoint>& series, std::optional<Date> selection, bool live,
    const Calendar& calendar, ClockText::HourCycle cycle)
{
    if (!selection || series.empty())
        return " ";
    Date time = series.front().time;
    double best = std::abs((time - *selection).count());
    for (const auto& point : series) {
        const double distance = std::abs((point.time - *selection).count());
        if (distance < best) {
            best = distance;
            time = point.time;
        }
    }
    std::vector<const CPUPoint*> step;
    double total = 0;
    for (const auto& point : series)
        if (point.time == time) {
            step.push_back(&point);
            total += point.cores;
        }
    std::stable_sort(
        step.begin(), step.end(), [](const CPUPoint* a, const CPUPoint* b) { return a->cores > b->cores; });
    std::string text = stepLabel(time, live, calendar, cycle) + fmt::format(" \u00b7 {:.1f} cores busy \u00b7 ", total);
    for (std::size_t i = 0; i < std::min<std::size_t>(4, step.size()); ++i)
        text += (i ? " \u00b7 " : "") + step[i]->name + " " + SystemFormat::percent(step[i]->cores * 100);
    return text;
}

std::string coresText(double cores)
{
    if (!std::isfinite(cores) || std::abs(cores) < 0.005)
        return "0";
    return std::abs(cores) >= 10 ? fmt::format("{:.0f}", cores) : fmt::format("{:.2g}", cores);
}

ChartContent content(const std::vector<CPUPoint>& series, const ColorOf& color)
{
    ChartContent chart;
    const auto order = bandOrder(series);
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < order.size(); ++i) {
        index.emplace(order[i], i);
        ChartSeries band;
        band.name = order[i];
        // Step edges: each time step's stack stands until the next one. Filled on whole pixels, a
        // week of steps paints in a fraction of what antialiased polygons of the same bands take.
        band.mark = ChartMark::bar;
        band.fixedColor = order[i] == CPURows::kOther ? systemColor(SystemColor::gray) : color(order[i]);
        if (order[i] == CPURows::kOther)
            band.fixedColor.setAlphaF(0.45f);
        chart.series.push_back(std::move(band));
    }
    std::vector<double> times;
    for (const auto& point : series)
        if (times.empty() || times.back() != unixSeconds(point.time))
            times.push_back(unixSeconds(point.time));
    // The usual distance between steps; a longer one (sleep, monitoring off) stays empty.
    double step = INFINITY;
    for (std::size_t i = 1; i < times.size(); ++i)
        if (times[i] > times[i - 1])
            step = std::min(step, times[i] - times[i - 1]);
    if (!std::isfinite(step))
        step = 600;
    std::vector<double> values(order.size(), 0.0);
    std::size_t stepIndex = 0;
    const auto flush = [&](double time) {
        const bool last = stepIndex + 1 >= times.size();
        const double end = !last && times[stepIndex + 1] - time <= 2 * step ? times[stepIndex + 1] : time + step;
        double base = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            chart.series[i].points.push_back({ time, base + values[i], base, end });
            base += values[i];
            values[i] = 0;
        }
        ++stepIndex;
    };
    for (std::size_t p = 0; p < series.size(); ++p) {
        values[index.at(series[p].name)] += series[p].cores;
        if (p + 1 == series.size() || series[p + 1].time != series[p].time)
            flush(unixSeconds(series[p].time));
    }
    chart.yAxisLabel = "Cores";
    chart.valueText = coresText;
    return chart;
}

} // namespace tallyvane::CPUStackContent
