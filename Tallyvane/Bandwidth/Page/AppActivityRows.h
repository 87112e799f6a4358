#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/ActivityBucket.h"
#include "BandwidthCore/AppBandwidth.h"
#include "MeterCore/Date.h"

// The bandwidth page's per-application rows: built from the store's minute buckets of the range,
// then searched and ordered for the table on every draw. Pure; any thread.
namespace tallyvane::AppActivityRows {

inline constexpr std::string_view kSystemServices = "System Services";

// The buckets of [start, end) in the store's order: from the first at or after `start` when the
// list is known to be in time order (it always is once compacted), else every bucket is looked at.
struct Span {
    const ActivityBucket* begin = nullptr;
    const ActivityBucket* end = nullptr;
    bool sorted = true;
};
Span span(const std::vector<ActivityBucket>& buckets, bool inTimeOrder, Date start, Date end);

// One row per bucket id with the bytes of the range (rates and sampled bytes 0, active), folded
// into application families when `groupApps`, without "System Services" when `hideSystemServices`.
std::vector<AppBandwidth> build(const std::vector<ActivityBucket>& buckets, bool inTimeOrder, Date start, Date end,
    bool groupApps, bool hideSystemServices);
// Rows of bucket ids in the order their ids first came, folded and filtered as build() does.
std::vector<AppBandwidth> finish(std::vector<AppBandwidth> rows, bool groupApps, bool hideSystemServices);

std::int64_t total(const AppBandwidth& row);

// The rows whose display name, or else process name, contains `search` (ignoring case), ordered by
// "name" (digit runs by value, letters ignoring case), "download", "upload" or else the total, ties by id ascending.
std::vector<AppBandwidth> displayed(
    const std::vector<AppBandwidth>& rows, const QString& search, std::string_view order, bool ascending);

// "12.5%" of the displayed rows' total, or "—" when they carry no bytes.
std::string share(const AppBandwidth& row, std::int64_t displayedTotal);
std::int64_t displayedTotal(const std::vector<AppBandwidth>& rows);

// Whether a bucket belongs to the row: by process name among the row's members when grouped,
// else by id.
class Membership {
public:
    Membership(const AppBandwidth& row, bool groupApps);
    bool contains(const ActivityBucket& bucket) const;

private:
    std::vector<std::string> m_names;
    std::string m_id;
    bool m_grouped;
};

// The row's buckets of the range in the store's order.
std::vector<ActivityBucket> rowBuckets(const std::vector<ActivityBucket>& buckets, bool inTimeOrder,
    const AppBandwidth& row, bool groupApps, Date start, Date end);

// One bar pair of the inspection chart: a minute's bytes summed over the row's buckets.
struct AppBucketPoint {
    Date time;
    std::int64_t download = 0;
    std::int64_t upload = 0;
    bool operator==(const AppBucketPoint&) const = default;
};
// The row's buckets of the range summed per minute, in time order.
std::vector<AppBucketPoint> appBucketPoints(const std::vector<ActivityBucket>& buckets, bool inTimeOrder,
    const AppBandwidth& row, bool groupApps, Date start, Date end);

// What a click on a column header stores: the column's own direction on a first click ("name"
// ascending, the figures descending), the reverse on a further click.
struct SortChoice {
    std::string order;
    bool ascending = false;
    bool operator==(const SortChoice&) const = default;
};
SortChoice clickColumn(std::string_view column, std::string_view currentOrder, bool currentAscending);

} // namespace tallyvane::AppActivityRows
