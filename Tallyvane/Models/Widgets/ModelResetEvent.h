#pragma once

#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Models/ModelInsights.h"

namespace tallyvane {

// One coming allowance reset of a provider: its windows that reset within the same five-minute
// slot, merged ("Claude weekly + Opus model reset").
struct ModelResetEvent {
    ModelKind kind;
    std::string title;
    std::string detail; // "40% / 12% → 80–95%", "62% (last)"
    Date time; // the latest reset of the windows, to the minute

    // Kind, title and the time's seconds since 1970 as the analytics write them, unseparated.
    std::string id() const;

    // One event for a non-empty group of windows of the record, each with a reset.
    static ModelResetEvent make(const std::vector<UsageWindow>& windows, const ModelInsights& insights);

    bool operator==(const ModelResetEvent&) const = default;
};

// The upcoming resets of every record, ascending by time; equal times keep the records' order.
std::vector<ModelResetEvent> resetEvents(const std::vector<ModelInsights>& insights);

} // namespace tallyvane
