#pragma once

#include <string>
#include <vector>

#include "ModelsCore/AllowanceAnalysis.h"
#include "ModelsCore/QuotaHistory.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

// The retained rows of one provider and one named allowance window with their history segments
// and allowance cycles, so a chart can draw one provider window at a time. Built once per change
// of the rows and shared read-only by the plots that show it.
struct ModelAllowanceSeries {
    ModelKind kind;
    std::string window; // as observed: "7 days", "5 hours", ...
    std::vector<QuotaObservation> rows; // ascending by observation time
    std::vector<QuotaHistoryPoint> points;
    std::vector<AllowanceCycle> cycles; // newest reset first
    // The points as a stepped line by time (AllowanceLines), made once with the series and thinned
    // to a few points per column of a width no chart reaches, so a chart of a month only copies it.
    std::vector<ChartPoint> line;

    // kind:window, e.g. "codex:7 days"; unchanged as rows are added.
    std::string id() const { return kind.rawValue + ":" + window; }

    // One series per provider and window of `rows` (any order). A provider that is no current
    // kind's display name is dropped. Sorted by kind text, then window length (five hours before a
    // week, a label of neither after both). `maximumGap` in seconds joins readings in one segment.
    static std::vector<ModelAllowanceSeries> build(const std::vector<QuotaObservation>& rows, double maximumGap);
};

// A history point placed on the aligned axis: hours since its cycle's start.
struct ModelCyclePoint {
    QuotaHistoryPoint point;
    double elapsedHours = 0;
    bool previous = false; // of the second newest cycle

    std::string id() const { return point.id(); }
    // "previous:" or "current:" and the run, so the cycles' segments never join.
    std::string seriesKey() const { return (previous ? "previous:" : "current:") + point.run; }
};

} // namespace tallyvane
