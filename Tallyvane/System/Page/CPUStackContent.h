#pragma once

#include <QColor>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/System/Page/CPURows.h"

// The per-app CPU chart: stacked bands in cores, the largest total at the bottom and "Other"
// last, and the caption line of a selected moment. Pure apart from the colours handed in.
namespace tallyvane::CPUStackContent {

inline constexpr const char* kCollecting = "Collecting\u2026 the chart fills in over the next few minutes.";
inline constexpr const char* kNoHistory = "No per-app history for this period yet.";

// A band's cores summed over every step.
double totalCores(const CPUSteps& steps, std::size_t band);
double totalCores(const std::vector<CPUPoint>& series, const std::string& name);
// The order the bands stack in, as indices of `steps.names`: larger totals first, "Other" always
// last, equal totals in the order of the names.
std::vector<std::size_t> seriesOrder(const CPUSteps& steps);
std::vector<std::string> seriesOrder(const std::vector<CPUPoint>& series);

// "14:05 · 3.3 cores busy · Firefox 126% · …" for the time step nearest the selection (the
// earlier of two equally near), its four largest bands; a single space without a selection.
std::string readout(const std::vector<CPUPoint>& series, std::optional<Date> selection, bool live,
    const Calendar& calendar, ClockText::HourCycle cycle);
std::string readout(const CPUSteps& steps, std::optional<Date> selection, bool live, const Calendar& calendar,
    ClockText::HourCycle cycle);

// Points the chart's selection at the nearest step of `steps`: its rule and the caption line.
void setReadout(ChartContent& chart, std::shared_ptr<const CPUSteps> steps, bool live, const Calendar& calendar,
    ClockText::HourCycle cycle);

// Offers each drawn point of the chart's bands (named as shown, in band order) to assistive
// technology, step by step: named by its app, valued "Time 14:05, Cores 0.13, App Firefox". The
// texts are made only when a screen reader asks; a week holds thousands of points.
void setMarks(ChartContent& chart, std::shared_ptr<const CPUSteps> steps, bool live, const Calendar& calendar,
    ClockText::HourCycle cycle);

// A number of cores on the value axis: whole from 10 on, else two significant digits, so the
// ticks of a nearly idle machine read "0.05", "0.1" and not "0" each.
std::string coresText(double cores);

using ColorOf = std::function<QColor(const std::string& name)>;
// A band's colour: its app's, or "Other" gray at 45 % opacity.
QColor bandColor(const std::string& name, const ColorOf& color);
// Stacked bands in band order, each on the ones before it, each step standing until the next one;
// "Other" gray at 45 % opacity. A lone step stands for `loneStep` seconds: the readings' interval
// when live, a bucket's length for the archive's.
ChartContent content(const std::vector<CPUPoint>& series, const ColorOf& color, double loneStep = 600);
ChartContent content(const CPUSteps& steps, const ColorOf& color, double loneStep = 600);

// Sets about five time marks over the chart's steps, each with a grid line: the hour and minute
// when live, else the weekday and the hour.
void markTime(ChartContent& chart, bool live, const Calendar& calendar, ClockText::HourCycle cycle);

} // namespace tallyvane::CPUStackContent
