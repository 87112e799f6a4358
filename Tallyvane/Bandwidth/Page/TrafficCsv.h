#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/ActivityBucket.h"
#include "BandwidthCore/AppBandwidth.h"
#include "BandwidthCore/TrafficBucket.h"
#include "Tallyvane/Kit/CsvFormat.h"

// The bandwidth page's two exports: one application's minute buckets or the interface traffic
// buckets of the selected range. Times are ISO 8601 in UTC with whole seconds. Pure; any thread.
namespace tallyvane::TrafficCsv {

inline constexpr const char* kAppFile = "App-Traffic.csv";
inline constexpr const char* kAggregateFile = "Aggregate-Traffic.csv";

struct Export {
    std::string fileName;
    CsvFormat::Rows rows;
};

// One line per bucket under the row's display name, in the store's order.
CsvFormat::Rows appRows(const AppBandwidth& row, const std::vector<ActivityBucket>& rowBuckets);
// One line per archive bucket; the byte and second counts as shortest round-trip decimals.
CsvFormat::Rows aggregateRows(const std::vector<TrafficBucket>& rangeBuckets);

struct Choice {
    std::string page;
    std::optional<std::string> selected;
    const std::vector<AppBandwidth>* activityRows = nullptr;
};
// The selected row of the unfiltered rows while the traffic page is shown, else none (the
// aggregate file).
const AppBandwidth* selectedRow(const Choice& choice);

} // namespace tallyvane::TrafficCsv
