#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/Plots/ModelAllowanceSeries.h"

namespace tallyvane {

// The consumption of one provider window: used percentage by date with the reported resets as
// dashed rules, or the newest and the previous cycle laid over each other by hours since their
// start. The selections are the owner's; the view writes them back through its callback.
struct ModelConsumptionPlot {
    static constexpr double kHeight = 270;
    static constexpr const char* kEmptyText
        = "No confirmed observations to plot. Retained values remain in Reading details.";

    std::shared_ptr<const ModelAllowanceSeries> series; // never null
    std::pair<Date, Date> domain;
    double maximumGap = 600;
    bool aligned = false;
    std::optional<Date> selection;
    std::optional<double> elapsedSelection;
    ModelTimeFormat format {};

    bool isEmpty() const { return series->points.empty(); }
    // Aligned only when asked for, the window has a length and a cycle was observed.
    bool isAligned() const;
    // "Codex · 7-day window consumption analysis".
    std::string accessibilityLabel() const;
    // The newest cycle's points then the previous one's, each in time order.
    std::vector<ModelCyclePoint> cyclePoints() const;
    // The resets drawn as rules: the cycles' resets inside the domain, newest first.
    std::vector<Date> resetRules() const;
    ChartContent content() const;
    std::string caption() const;

    // The inspector below the chart: its times, title and the time it shows as selected.
    std::vector<Date> inspectorTimes() const;
    std::string inspectorTitle() const;
    std::optional<Date> inspectorSelection() const;
    // The inspector chose `time`: by date it is the selection; aligned it becomes the hours since
    // the newest cycle's start (cleared without a cycle).
    void inspect(std::optional<Date> time);
    // The pointer at data x `value`: the exact time or elapsed hour under it.
    void pointAt(double value);

    // "42.0 percent used · Dec 7, 2026, 3:05:09 PM" and "42.0 percent used at 30.0 hours since reset".
    std::string markValue(const QuotaObservation& row) const;
    static std::string cycleMarkValue(const ModelCyclePoint& point);
};

} // namespace tallyvane
