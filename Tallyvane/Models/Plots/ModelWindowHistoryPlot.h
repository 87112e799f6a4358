#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ModelsCore/QuotaHistory.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// One chart of a provider's limits: a step line per reset interval, each limit kept apart by its
// dash and point symbol, dashed rules at reported resets and an inspected moment.
struct ModelWindowHistoryPlot {
    static constexpr const char* kEmptyText
        = "No confirmed observations to plot. Cached values remain in Reading details.";
    static constexpr const char* kNote
        = "Percentages of each named limit. Dashed vertical lines mark reported resets; gaps are not zero usage.";
    // Two resets closer than this are one rule.
    static constexpr double kResetMergeSeconds = 2;

    struct LegendItem {
        std::string glyph; // "● —", "◆ - -", "▲ · ·"
        std::string label;
    };

    ModelKind kind;
    std::vector<QuotaObservation> rows;
    std::pair<Date, Date> domain;
    double maximumGap = 600;
    double height = 230;
    std::optional<Date> inspection;
    ModelTimeFormat format {};

    // The distinct windows of `rows` in text order.
    std::vector<std::string> windows() const { return windowsOf(rows); }
    static std::vector<std::string> windowsOf(const std::vector<QuotaObservation>& rows);
    std::vector<QuotaHistoryPoint> points() const;
    // Reported resets inside the domain, ascending, one per 2 s.
    std::vector<Date> resetDates() const;
    ChartContent content() const;
    std::string accessibilityLabel() const;
    std::vector<LegendItem> legend() const;
    // The inspector's times: the distinct times of the drawn readings, ascending.
    std::vector<Date> inspectionTimes() const;
    // The nearest reading of `window` to the inspected moment when closer than maximumGap:
    // "7-day window · 42% used · Dec 7, 2026, 3:05 PM".
    std::optional<std::string> inspectionLine(const std::string& window) const;
    std::string inspectorTitle() const { return kind.displayName() + " usage inspection time"; }

    // The dash of the window at `index` in windows(): solid, 5 on 3 off, then 2 on 3 off.
    static std::vector<double> dashFor(std::size_t index);
    static ChartSymbol symbolFor(std::size_t index);
};

} // namespace tallyvane
