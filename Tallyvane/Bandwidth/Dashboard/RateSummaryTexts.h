#pragma once

#include <cstdint>
#include <string>

#include "BandwidthCore/BandwidthUISettings.h"

namespace tallyvane {

// The texts of a rate tile: the rate's number and unit from one formatting call (so they agree),
// "—" in place of the number without a reading, and the 24-hour total line. Pure.
struct RateSummaryTexts {
    std::string number;
    std::string unit;
    std::string total;
    bool operator==(const RateSummaryTexts&) const = default;

    static RateSummaryTexts make(double value, std::int64_t total, const BandwidthUISettings& settings, bool hasReading,
        bool compactTotals, bool compact);
};

} // namespace tallyvane
