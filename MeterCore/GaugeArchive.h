#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"
#include "MeterCore/MetricMap.h"

namespace tallyvane {

// One time bucket of the gauge history: per metric, the sum and the number of recorded values.
// A metric is present in `sums` and `counts` together; a bucket may hold any subset of metrics.
struct GaugeBucket {
    Date start; // the bucket's first instant; its identity
    std::int64_t seconds = 60; // 60 for a minute bucket, 3600 for an hourly one
    MetricMap<double> sums;
    MetricMap<std::int64_t> counts;

    // sum / count when the bucket has a count above 0 and a sum for the metric.
    std::optional<double> average(const std::string& metric) const;
    // Gives back the room the metric arrays grew beyond their entries.
    void shrinkToFit();

    bool operator==(const GaugeBucket&) const = default;
};

// One sample of the gauges: metric name to value, as a pass reads them.
using GaugeValues = std::map<std::string, double, std::less<>>;

// The long-term history of the whole-machine gauges: minute buckets for the latest day, hourly
// buckets before that, nothing beyond the retention. A plain value; the owner serialises access.
struct GaugeArchive {
    static constexpr double minuteSeconds = 60;
    static constexpr double hourSeconds = 3600;
    static constexpr double daySeconds = 86'400;

    std::vector<GaugeBucket> buckets; // ordered by start, oldest first
    std::optional<Date> lastRecorded;

    // Adds one sample of finite values. Ignored when `time` is not strictly later than the last
    // recording or when no value is finite.
    void record(const GaugeValues& values, Date time);

    // Drops buckets older than the retention (90 days when `days` is 90, else 30) and folds the
    // buckets that start before the hour containing `now` minus one day into hourly buckets.
    void compact(int days, Date now);

    // The stored form: compact JSON with dates as seconds since 2001. Throws JsonEncodingError when a
    // number is not finite or a metric name is not UTF-8.
    std::string encode() const;

    // Reads the stored form strictly: a syntax error, a missing required member, a value of the
    // wrong type or one beyond the bounds in GaugeArchiveForm.h throws nlohmann::json::exception.
    // "lastRecorded" may be absent or null; unknown members are ignored.
    static GaugeArchive decode(std::string_view text);
    // Whether the archive holds only what record() and compact() write: minute and hourly buckets,
    // no more readings in a bucket than a sampler could take in its span, and every sum of as many
    // readings as its count says, each within its gauge's bound (a file saying 1e30 bytes of swap,
    // or 2^60 readings in an hour, was not written by this program).
    bool holdsOnlyRecordableSums() const;

    bool operator==(const GaugeArchive&) const = default;
};

} // namespace tallyvane
