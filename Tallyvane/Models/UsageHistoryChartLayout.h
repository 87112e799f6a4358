#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/HistoryGraphData.h"
#include "Tallyvane/Models/HistoryRange.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// Where every mark of the usage history chart goes: the plot inside its insets, one step line per
// provider on a 0...top scale over now − span ... now, the axis labels and the inspection rule.
// Points off the time axis are left out, and so is every segment that touches one.
struct UsageHistoryChartLayout {
    struct Insets {
        double top = 6;
        double leading = 38;
        double bottom = 18;
        double trailing = 4;
    };
    struct Step {
        // (xs, ys) → (xe, ys) → (xe, ye).
        std::array<QPointF, 3> path;
        bool dashed = false;
    };
    struct SeriesMarks {
        ProviderKind provider = ProviderKind::codex;
        // The closed step shapes under the solid segments (only with the area shaded).
        std::vector<std::array<QPointF, 5>> areas;
        std::vector<Step> steps;
        // The last point on the chart.
        std::optional<QPointF> marker;
    };
    struct AxisLabel {
        double position = 0; // y of a value label, x of a time label
        std::string text;
    };

    QRectF plot;
    double scaleTop = 100;
    std::vector<SeriesMarks> series;
    std::vector<AxisLabel> valueLabels;
    std::vector<AxisLabel> timeLabels;
    std::optional<double> inspectionX;

    static UsageHistoryChartLayout make(const HistoryGraphData& data, HistoryRange range, bool shadeArea, Date now,
        std::optional<double> inspection, QSizeF size, const Insets& plotInsets, const ModelTimeFormat& format);

    // The pointer's place as a fraction of the plot's width, held to 0...1.
    double fractionAt(double x) const;
};

} // namespace tallyvane
