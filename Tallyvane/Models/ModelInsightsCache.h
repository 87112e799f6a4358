#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Models/ModelInsights.h"

namespace tallyvane {

// ModelInsights::makeAll kept for the rest of a minute: a second call in the same minute of `now`
// with the same rows version hands back the same list, unless any reading, switch, ledger, waiting text or
// account detail it was made from differs. The records keep the `now` of the call that made them,
// less than a minute old. Main thread only.
class ModelInsightsCache {
public:
    using List = std::shared_ptr<const std::vector<ModelInsights>>;

    List all(const ModelInsightSources& sources, Date now);

private:
    struct KindInputs {
        std::string raw {};
        std::optional<ModelReading> reading {};
        bool enabled = false;
        bool connected = false;
        std::shared_ptr<const LocalUsageHourIndex> ledger {};
        bool logConnected = false;
        std::string waitingText {};
        bool operator==(const KindInputs&) const = default;
    };
    struct Key {
        std::uint64_t rowsVersion = 0;
        std::int64_t minute = 0;
        std::vector<KindInputs> kinds {};
        std::optional<ClaudeProductActivity> products {};
        std::optional<std::int64_t> availableResets {};
        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const ModelInsightSources& sources, Date now);

    Key m_key;
    List m_list;
};

} // namespace tallyvane
