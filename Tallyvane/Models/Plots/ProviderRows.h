#pragma once

#include <set>
#include <string>
#include <vector>

#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/UsageRecorder.h"

namespace tallyvane {

// The store's retained allowance rows as the plots read them, per provider identity.
namespace ProviderRows {

// The rows of the kind (by its display name) observed inside [from, to], in stored order.
std::vector<QuotaObservation> of(const UsageRecorder::RowList& rows, const ModelKind& kind, Date from, Date to);
// The rows of the kind's newest fetch: its current reading, one row per window.
std::vector<QuotaObservation> latestFetch(const UsageRecorder::RowList& rows, const ModelKind& kind);
// The windows of the fetch before the newest: what the provider reported earlier.
std::set<std::string> earlierWindows(const UsageRecorder::RowList& rows, const ModelKind& kind);

} // namespace ProviderRows

} // namespace tallyvane
