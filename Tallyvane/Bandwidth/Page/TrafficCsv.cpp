/*
 * Turns traffic buckets into rows of text under a fixed header row, in the order given, and picks
 * the application whose buckets an export is about. Without buckets the result is the header row
 * alone.
 */
#include "Tallyvane/Bandwidth/Page/TrafficCsv.h"

#include "MeterCore/Dates.h"
#include "MeterCore/Text.h"

namespace tallyvane::TrafficCsv {

CsvFormat::Rows appRows(const AppBandwidth& row, const std::vector<ActivityBucket>& rowBuckets)
{
    CsvFormat::Rows rows { { "bucket_time_utc", "app", "download_bytes", "upload_bytes" } };
    rows.reserve(rowBuckets.size() + 1);
    for (const auto& bucket : rowBuckets)
        rows.push_back({ Dates::utcText(bucket.minute), row.displayName, std::to_string(bucket.download),
            std::to_string(bucket.upload) });
    return rows;
}

CsvFormat::Rows aggregateRows(const std::vector<TrafficBucket>& rangeBuckets)
{
    // An archive can mix interval lengths, so each line carries its own bucket_seconds beside the
    // seconds actually observed.
    CsvFormat::Rows rows { { "bucket_time_utc", "bucket_seconds", "download_bytes", "upload_bytes",
        "observed_seconds" } };
    rows.reserve(rangeBuckets.size() + 1);
    for (const auto& bucket : rangeBuckets)
        rows.push_back(
            { Dates::utcText(bucket.start), std::to_string(bucket.seconds), Text::shortestDecimal(bucket.download),
                Text::shortestDecimal(bucket.upload), Text::shortestDecimal(bucket.observedSeconds) });
    return rows;
}

const AppBandwidth* selectedRow(const Choice& choice)
{
    // Both pointers are tested before the loop dereferences them. The result points into
    // *activityRows, so it holds only while that vector lives and is not changed.
    if (choice.page != "traffic" || !choice.selected || !choice.activityRows)
        return nullptr;
    for (const auto& row : *choice.activityRows)
        if (row.id == *choice.selected)
            return &row;
    return nullptr;
}

} // namespace tallyvane::TrafficCsv
