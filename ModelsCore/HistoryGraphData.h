#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/UsageRecords.h"

namespace tallyvane {

struct HistoryGraphPoint {
    Date date;
    double usedPercent = 0;
    bool operator==(const HistoryGraphPoint&) const = default;
};

// The line between points k − 1 and k of one series.
struct HistoryGraphSegment {
    std::int64_t startIndex = 0;
    std::int64_t endIndex = 0;
    bool isGap = false; // no reading for longer than the threshold, or a value carried forward
    bool isReset = false; // the value fell by at least half a point
    bool operator==(const HistoryGraphSegment&) const = default;
};

struct HistoryGraphSeries {
    ProviderKind provider = ProviderKind::codex;
    std::vector<HistoryGraphPoint> points;
    std::vector<HistoryGraphSegment> segments;
    bool usesWeeklyWindow = false;
    bool operator==(const HistoryGraphSeries&) const = default;
};

// The usage history as one line per provider over a look-back window, with the gaps and resets
// between readings and a caption of what the readings after the latest gaps found.
struct HistoryGraphData {
    std::vector<HistoryGraphSeries> series;
    std::optional<std::string> latestGapCaption;

    // Pure: series in the order of `providers`, each provider without a usable value left out.
    static HistoryGraphData build(const std::vector<UsageHistoryEntry>& entries,
        const std::vector<ProviderKind>& providers, Date now, bool preferWeekly, double lookBack, double gapThreshold);

    bool hasGaps() const;
    bool hasPoints() const;
    // The highest point rounded up to a multiple of 25, kept within 25...100.
    double yAxisUpperBound() const;

    bool operator==(const HistoryGraphData&) const = default;
};

} // namespace tallyvane
