#pragma once

#include <optional>
#include <vector>

#include "MeterCore/Date.h"

namespace tallyvane {

// One reading of an allowance window.
struct AllowanceSample {
    Date time;
    double used = 0;
    Date reset;

    bool operator==(const AllowanceSample&) const = default;
};

// One cycle of samples; `end` is the reset or the earlier start of the next cycle.
struct AllowanceCycleSummary {
    Date start;
    Date reset;
    Date end;
    std::vector<AllowanceSample> samples;

    double peakUsed() const;
    bool operator==(const AllowanceCycleSummary&) const = default;
};

// Where a running window's use will stand at its reset, at its average and at its recent pace.
struct AllowanceProjection {
    double used = 0;
    Date reset;
    double elapsed = 0;
    double duration = 0;
    std::optional<double> averageAtReset;
    std::optional<double> recentAtReset;

    // None unless the reset lies ahead within one window.
    static std::optional<AllowanceProjection> project(
        Date reset, const std::vector<AllowanceSample>& samples, Date now, double used, double duration);

    std::optional<double> lowestAtReset() const;
    std::optional<double> highestAtReset() const;
    // When the use would reach 100 before the reset at the faster projected pace.
    std::optional<Date> limitDate(Date now) const;

    bool operator==(const AllowanceProjection&) const = default;
};

} // namespace tallyvane
