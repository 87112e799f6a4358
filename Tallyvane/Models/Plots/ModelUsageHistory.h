#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Models/Plots/ModelWindowHistoryPlot.h"

namespace tallyvane {

// A provider's limits over a period: the limits it reports now (at most three) share the main
// chart; every other limit label found in the readings gets a chart of its own in a collapsed group.
struct ModelUsageHistory {
    static constexpr std::size_t kPrimaryLimit = 3;
    static constexpr double kCompactHeight = 150;
    static constexpr double kRegularHeight = 230;
    static constexpr double kAdditionalHeight = 150;

    ModelKind kind;
    std::vector<QuotaObservation> rows;
    std::pair<Date, Date> domain;
    double maximumGap = 600;
    bool compact = false;
    std::vector<std::string> currentWindows;
    ModelTimeFormat format {};

    std::vector<std::string> windows() const;
    std::vector<std::string> primaryWindows() const;
    std::vector<std::string> additionalWindows() const;
    // The provider's name when compact, else empty.
    std::string title() const { return compact ? kind.displayName() : std::string(); }
    // "No retained readings for Codex in this period."
    std::string emptyText() const;
    // "Additional and earlier limit labels (2)".
    std::string additionalTitle() const;
    ModelWindowHistoryPlot mainPlot() const;
    ModelWindowHistoryPlot additionalPlot(const std::string& window) const;
};

} // namespace tallyvane
