#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ModelsCore/AllowanceProjection.h"
#include "ModelsCore/LocalUsageHourIndex.h"
#include "ModelsCore/QuotaObservation.h"

namespace tallyvane {

// The weekly allowance samples of every provider and their cycle summaries, derived from the
// store's rows in one pass and kept until the rows change (their version) or another ledger is
// handed in. Main thread only.
class ModelSampleCache {
public:
    struct Weekly {
        // Observation samples, then the ledger's weekly rate samples, ascending by time (a stable
        // order: observation samples first on equal times, each group in its source order).
        std::vector<AllowanceSample> samples;
        std::vector<AllowanceCycleSummary> cycles;
    };

    // Starts over from the rows (any sequence of QuotaObservation) when the version differs from
    // the one the cache was built for.
    template <class Rows> void update(const Rows& rows, std::uint64_t version)
    {
        if (version == m_version)
            return;
        m_version = version;
        m_entries.clear();
        m_observed.clear();
        for (const auto& row : rows)
            add(row);
        sortObserved();
    }
    // The rows version the cache was last built for.
    std::uint64_t version() const { return m_version; }
    // The provider's samples (its rows' display name) with the ledger's; a ledger is never changed
    // once handed out, so its address names its content while the cache holds it.
    const Weekly& weekly(const std::string& provider, const std::shared_ptr<const LocalUsageHourIndex>& ledger);

private:
    void add(const QuotaObservation& row);
    void sortObserved();

    struct Entry {
        std::shared_ptr<const LocalUsageHourIndex> ledger;
        Weekly weekly;
    };

    std::uint64_t m_version = std::numeric_limits<std::uint64_t>::max();
    // Confirmed weekly rows with a reset, per provider, ascending by time.
    std::unordered_map<std::string, std::vector<AllowanceSample>> m_observed;
    std::map<std::string, Entry> m_entries;
};

} // namespace tallyvane
