#pragma once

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

    std::string id() const { return kind.rawValue + ":" + window; }

    // One series per provider and window of the rows whose provider names a current kind; in
    // kind text order and, within a kind, five-hour before weekly before windows of no known length.
    static std::vector<AnalysisSeries> build(const std::vector<QuotaObservation>& rows, double maximumGap);
};

} // namespace tallyvane
