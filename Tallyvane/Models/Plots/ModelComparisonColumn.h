#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/Plots/ModelAllowanceSeries.h"

namespace tallyvane {

// One provider's column when providers are compared side by side: its name (which opens its own
// analysis), a line on its current reading, and per allowance window the last reported percentage
// over a small chart of the window's history in the compared period.
struct ModelComparisonColumn {
    static constexpr double kChartHeight = 125;
    static constexpr const char* kNoHistoryText = "No retained history in this period.";
    static constexpr const char* kFooter = "Select the provider to investigate its history.";

    ModelKind kind;
    std::vector<std::shared_ptr<const ModelAllowanceSeries>> series;
    std::vector<QuotaObservation> current; // the latest reading, one row per window
    std::pair<Date, Date> domain;
    std::string quality;
    std::function<void()> open;
    ModelTimeFormat format {};

    // "43% last reported" from the first current row of the series' window; none without one.
    std::optional<std::string> lastReported(const ModelAllowanceSeries& of) const;
    // "Codex · 7-day window".
    std::string chartLabel(const ModelAllowanceSeries& of) const;
    // What a reading's mark tells assistive technology after its segment:
    // "42.6 percent · Dec 7, 2026, 3:30:09 PM".
    std::string markValue(const QuotaObservation& row) const;
    // The history's line, with one mark element per history point.
    ChartContent chart(const ModelAllowanceSeries& of) const;
};

} // namespace tallyvane
