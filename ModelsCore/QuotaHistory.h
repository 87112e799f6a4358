#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModelsCore/QuotaObservation.h"

namespace tallyvane {

// A usable row placed in a run: a run ends where its series was interrupted, its reset changed
// or its use fell, and the charts draw one line per run.
struct QuotaHistoryPoint {
    QuotaObservation row;
    std::string run; // provider:window:run number

    std::string id() const { return row.id(); }
    bool operator==(const QuotaHistoryPoint&) const = default;
};

// The highest use of one provider window before one reported reset.
struct QuotaResetPeak {
    std::string provider;
    std::string window;
    Date reset;
    double peak = 0;
    Date first;
    Date last;
    int count = 0;

    std::string id() const { return provider + ":" + window + ":" + secondsText(reset); }
    bool operator==(const QuotaResetPeak&) const = default;
};

// The current limits of one provider.
struct CapacitySummary {
    std::vector<QuotaObservation> limits; // one per window, by window label
    bool needsUpdate = true;
    std::set<std::string> missingWindows;

    // The lowest remaining percentage; none when the reading cannot be trusted.
    std::optional<double> remaining() const;
    std::vector<QuotaObservation> bindingLimits() const;
    std::vector<QuotaObservation> exhaustedLimits() const;
    bool isLow() const;
};

namespace QuotaHistory {

// Every usable row (confirmed, observed, valid percentage) with its run, by observation time.
std::vector<QuotaHistoryPoint> points(const std::vector<QuotaObservation>& rows, double maximumGap);
// One peak per provider, window and reset, newest reset first.
std::vector<QuotaResetPeak> resetPeaks(const std::vector<QuotaObservation>& rows);
CapacitySummary capacitySummary(const std::vector<QuotaObservation>& rows, bool ready, Date now,
    const std::set<std::string>& expectedWindows, double maximumAge);
// Whether a row cannot be trusted as a current reading.
bool rowNeedsUpdate(const QuotaObservation& row, Date now, double maximumAge);
// Both absent, or both present and at most 2 s apart.
bool sameReset(std::optional<Date> a, std::optional<Date> b);

} // namespace QuotaHistory

} // namespace tallyvane
