/*
 * Turns minute buckets into table rows, and a table row back into its buckets. build() narrows the
 * list with span(), sums it in an AppRowFold and passes the sums to finish(); displayed() then
 * filters and sorts a copy of the rows. In the other direction rowBuckets() picks a row's buckets
 * through Membership, and appBucketPoints() sums them per minute. Nothing is kept between calls,
 * so a row must be looked up with the groupApps it was built with.
 */
#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"

#include <algorithm>

#include <fmt/format.h>

#include "BandwidthCore/AppGrouper.h"
#include "BandwidthCore/NetworkIdentity.h"
#include "Tallyvane/Bandwidth/AppRowFold.h"

namespace tallyvane::AppActivityRows {

namespace {

bool inRange(Date time, Date start, Date end)
{
    return time >= start && time < end;
}

// The direction is applied to `compared`, not to the final result: negating the result would place
// two equal rows before each other, which std::sort does not allow. Ties ignore the direction, so
// with equal totals id "a" stays above "b" both ways and rows do not swap places between draws.
bool rowsBefore(const AppBandwidth& a, const AppBandwidth& b, std::string_view order, bool ascending)
{
    int compared = 0;
    if (order == "name") {
        // Qt's collator ignores its numeric mode without ICU: our own natural order, ignoring case.
        compared = NetworkIdentity::naturalLess(a.displayName, b.displayName) ? -1
            : NetworkIdentity::naturalLess(b.displayName, a.displayName)      ? 1
                                                                              : 0;
    } else {
        const auto key = [order](const AppBandwidth& row) {
            return order == "download" ? row.download24h : order == "upload" ? row.upload24h : total(row);
        };
        // Compared rather than subtracted, since the difference of two 64-bit counts need not fit
        // in an int.
        compared = key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0;
    }
    if (compared != 0)
        return ascending ? compared < 0 : compared > 0;
    return a.id < b.id;
}

} // namespace

Span span(const std::vector<ActivityBucket>& buckets, bool inTimeOrder, Date start, Date end)
{
    Span result { buckets.data(), buckets.data() + buckets.size(), inTimeOrder };
    if (!result.sorted)
        return result;
    const auto byMinute = [](const ActivityBucket& bucket, Date time) { return bucket.minute < time; };
    const auto first = std::lower_bound(buckets.begin(), buckets.end(), start, byMinute);
    // The search begins at `first`, so an end before the start gives an empty span, not a reversed
    // one. With minutes 1, 2, 3, 4, start 2 and end 4, the span holds 2 and 3.
    const auto last = std::lower_bound(first, buckets.end(), std::max(start, end), byMinute);
    // Offsets from data() also work for the end iterator, which must not be dereferenced.
    result.begin = buckets.data() + (first - buckets.begin());
    result.end = buckets.data() + (last - buckets.begin());
    return result;
}

std::vector<AppBandwidth> build(const std::vector<ActivityBucket>& buckets, bool inTimeOrder, Date start, Date end,
    bool groupApps, bool hideSystemServices)
{
    AppRowFold fold;
    const Span range = span(buckets, inTimeOrder, start, end);
    for (const ActivityBucket* bucket = range.begin; bucket != range.end; ++bucket) {
        // The searches have already applied the range to a sorted span; an unsorted one is the
        // whole list, so its buckets are tested one by one.
        if (range.sorted || inRange(bucket->minute, start, end))
            fold.add(*bucket);
    }
    return finish(fold.take(), groupApps, hideSystemServices);
}

std::vector<AppBandwidth> finish(std::vector<AppBandwidth> rows, bool groupApps, bool hideSystemServices)
{
    if (groupApps)
        rows = AppGrouper::group(rows);
    // Runs after grouping, so the name tested is the one the finished row carries.
    if (hideSystemServices)
        std::erase_if(rows, [](const AppBandwidth& row) { return row.displayName == kSystemServices; });
    return rows;
}

std::int64_t total(const AppBandwidth& row)
{
    return row.download24h + row.upload24h;
}

std::vector<AppBandwidth> displayed(
    const std::vector<AppBandwidth>& rows, const QString& search, std::string_view order, bool ascending)
{
    std::vector<AppBandwidth> shown;
    shown.reserve(rows.size());
    for (const auto& row : rows)
        if (search.isEmpty() || QString::fromStdString(row.displayName).contains(search, Qt::CaseInsensitive)
            || QString::fromStdString(row.processName).contains(search, Qt::CaseInsensitive))
            shown.push_back(row);
    std::sort(shown.begin(), shown.end(),
        [&](const AppBandwidth& a, const AppBandwidth& b) { return rowsBefore(a, b, order, ascending); });
    return shown;
}

std::int64_t displayedTotal(const std::vector<AppBandwidth>& rows)
{
    std::int64_t sum = 0;
    for (const auto& row : rows)
        sum += total(row);
    return sum;
}

std::string share(const AppBandwidth& row, std::int64_t displayedTotal)
{
    // Also keeps the division below from a zero divisor. A row of 125 bytes out of 1000 gives
    // "12.5%".
    if (displayedTotal <= 0)
        return "\u2014";
    return fmt::format("{:.1f}%", double(total(row)) / double(displayedTotal) * 100);
}

Membership::Membership(const AppBandwidth& row, bool groupApps)
    : m_id(row.id)
    , m_grouped(groupApps)
{
    // A grouped row lists its members in processName: "curl, wget" becomes "curl" and "wget". A
    // name without a separator gives one entry, as substr() with npos takes the whole rest.
    if (groupApps) {
        std::string_view rest = row.processName;
        while (true) {
            const auto at = rest.find(", ");
            m_names.emplace_back(rest.substr(0, at));
            if (at == std::string_view::npos)
                break;
            rest.remove_prefix(at + 2);
        }
    }
}

bool Membership::contains(const ActivityBucket& bucket) const
{
    if (!m_grouped)
        return bucket.id == m_id;
    return std::find(m_names.begin(), m_names.end(), bucket.name) != m_names.end();
}

std::vector<ActivityBucket> rowBuckets(const std::vector<ActivityBucket>& buckets, bool inTimeOrder,
    const AppBandwidth& row, bool groupApps, Date start, Date end)
{
    const Membership member(row, groupApps);
    std::vector<ActivityBucket> kept;
    const Span range = span(buckets, inTimeOrder, start, end);
    // The range is tested again here because an unsorted span still covers the whole list.
    for (const ActivityBucket* bucket = range.begin; bucket != range.end; ++bucket)
        if (inRange(bucket->minute, start, end) && member.contains(*bucket))
            kept.push_back(*bucket);
    return kept;
}

std::vector<AppBucketPoint> appBucketPoints(const std::vector<ActivityBucket>& buckets, bool inTimeOrder,
    const AppBandwidth& row, bool groupApps, Date start, Date end)
{
    std::vector<AppBucketPoint> points;
    for (const auto& bucket : rowBuckets(buckets, inTimeOrder, row, groupApps, start, end)) {
        // The points stay ordered by minute with one point per minute, whatever order the buckets
        // come in. Minutes 2, 1, 2 with downloads 5, 3, 4 end as minute 1 with 3 and minute 2 with
        // 9.
        const auto at = std::lower_bound(points.begin(), points.end(), bucket.minute,
            [](const AppBucketPoint& point, Date time) { return point.time < time; });
        if (at != points.end() && at->time == bucket.minute) {
            at->download += bucket.download;
            at->upload += bucket.upload;
        } else {
            points.insert(at, { bucket.minute, bucket.download, bucket.upload });
        }
    }
    return points;
}

SortChoice clickColumn(std::string_view column, std::string_view currentOrder, bool currentAscending)
{
    // With "download" descending, a click on "download" turns it ascending, while a click on
    // "upload" starts descending again.
    if (column == currentOrder)
        return { std::string(column), !currentAscending };
    return { std::string(column), column == "name" };
}

} // namespace tallyvane::AppActivityRows
