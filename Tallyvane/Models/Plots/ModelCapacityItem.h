#pragma once

#include <string>

#include "ModelsCore/QuotaHistory.h"
#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

// What a capacity card sums up for one provider: its current limits and why none may be shown.
struct ModelCapacityItem {
    ModelKind kind;
    CapacitySummary summary;
    bool enabled = false;
    bool configured = false;
    std::string quality; // shown when no figure can be shown and no window is missing
};

} // namespace tallyvane
