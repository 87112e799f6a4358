/*
 * Fills the compare workspace from a frame: each kind gets a column with its name, its reading
 * status and the windows of its series, and a window also carries the use from the kind's current
 * reading where that reading has the same window.
 */
#include "Tallyvane/Models/Analysis/ComparisonContent.h"

#include <fmt/format.h>

#include "Tallyvane/Models/Analysis/ModelAnalysisFrame.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

int ComparisonContent::columnCount(int width)
{
    return width >= 800 ? 3 : width >= 580 ? 2 : 1;
}

ComparisonContent ComparisonContent::build(const ModelAnalysisFrame& frame)
{
    ComparisonContent content;
    for (const auto& kind : ModelKind::all()) {
        Column column { kind, kind.displayName(), frame.readingStatus(kind), {} };
        const auto current = frame.currentRows(kind);
        for (const AnalysisSeries* series : frame.series(kind)) {
            Window window { series, ModelWindowStyle::windowLabel(series->window), std::nullopt };
            // The first current row of the same window wins, and with none lastReported stays
            // absent. A use of 41.6 reads "42% last reported".
            for (const auto& row : current)
                if (row.window == series->window) {
                    window.lastReported = fmt::format("{:.0f}% last reported", row.used);
                    break;
                }
            column.windows.push_back(window);
        }
        content.columns.push_back(std::move(column));
    }
    content.detailTitle = frame.settings().provider() + " \u00b7 reset-cycle detail";
    return content;
}

} // namespace tallyvane
