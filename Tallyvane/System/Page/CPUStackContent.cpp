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

ChartContent content(const std::vector<CPUPoint>& series, const ColorOf& color)
{
    ChartContent chart;
    const auto order = bandOrder(series);
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < order.size(); ++i) {
        index.emplace(order[i], i);
        ChartSeries band;
        band.name = order[i];
        band.mark = ChartMark::area;
        band.fillOpacity = 0.85;
        band.lineWidth = 0.5;
        band.fixedColor = order[i] == CPURows::kOther ? systemColor(SystemColor::gray) : color(order[i]);
        if (order[i] == CPURows::kOther)
            band.fixedColor.setAlphaF(0.45f);
        chart.series.push_back(std::move(band));
    }
    // The points come one time step after the other; each step is stacked in band order.
    std::vector<double> values(order.size(), 0.0);
    const auto flush = [&](Date time) {
        double base = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            chart.series[i].points.push_back({ unixSeconds(time), base + values[i], base });
            base += values[i];
            values[i] = 0;
        }
    };
    for (std::size_t p = 0; p < series.size(); ++p) {
        values[index.at(series[p].name)] += series[p].cores;
        if (p + 1 == series.size() || series[p + 1].time != series[p].time)
            flush(series[p].time);
    }
    chart.yAxisLabel = "Cores";
    chart.valueText = [](double value) { return fmt::format("{:.0f}", value); };
    return chart;
}

} // namespace tallyvane::CPUStackContent
