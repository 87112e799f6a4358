#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ModelsCore/AllowanceAnalysis.h"
#include "ModelsCore/QuotaHistory.h"
#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

// The retained history of one provider window on the analysis page: its rows by observation time,
// the runs of its usable rows and its reset cycles, newest reset first.
struct AnalysisSeries {
    ModelKind kind;
    std::string window;
    std::vector<QuotaObservation> rows;
    std::vector<QuotaHistoryPoint> points;
    std::vector<AllowanceCycle> cycles;
    double maximumGap = 0; // the tolerance the points were built with

    // The row's use minus that of the point before it in the same run, as
    // AllowanceAnalysis::changeSincePrevious gives it for these rows and `maximumGap`, found in the
    // points already built instead of building them again.
    std::optional<double> changeSincePrevious(const QuotaObservation& row) const;

    std::string id() const { return kind.rawValue + ":" + window; }

    // One series per provider and window of the rows whose provider names a current kind; in
    // kind text order and, within a kind, five-hour before weekly before windows of no known length.
    static std::vector<AnalysisSeries> build(const std::vector<QuotaObservation>& rows, double maximumGap);
};

} // namespace tallyvane
