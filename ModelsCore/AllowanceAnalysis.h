#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelsCore/QuotaObservation.h"

namespace tallyvane {

// The confirmed rows observed while one five-hour or weekly window ran up to one reset.
struct AllowanceCycle {
    std::string id; // provider:window:reset
    Date reset;
    Date start; // reset minus the window length
    std::vector<QuotaObservation> rows; // ascending time, never empty

    double peakUsed() const;
    // Share of the cycle's observed span covered by gaps between readings of at most `tolerance` s.
    double coverage(double tolerance) const;
    // Over at `now` and observed closely from start to reset.
    bool isComplete(Date now, double tolerance) const;
};

namespace AllowanceAnalysis {

std::optional<double> windowLength(std::string_view window);
// One cycle per reset peak with a window length and qualifying rows, newest reset first.
std::vector<AllowanceCycle> cycles(const std::vector<QuotaObservation>& rows);
// The change of the row's use against the previous reading of its provider, window and run.
std::optional<double> changeSincePrevious(
    const QuotaObservation& row, const std::vector<QuotaObservation>& rows, double maximumGap);

} // namespace AllowanceAnalysis

} // namespace tallyvane
