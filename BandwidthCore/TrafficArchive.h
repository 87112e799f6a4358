#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "BandwidthCore/TrafficBucket.h"
#include "BandwidthCore/TrafficSample.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// Aggregate traffic volume for up to 90 days: minute buckets for about the last day, hourly
// buckets before that, each saying how much of its time was observed. Not thread-safe.
class TrafficArchive {
public:
    static constexpr std::int64_t kMinute = 60;
    static constexpr std::int64_t kHour = 3'600;

    // Adds the sample's bytes to its minute's bucket. Ignores samples not newer than the last one
    // recorded and samples whose byte counts are negative or not finite.
    void record(const TrafficSample& sample);

    // Drops buckets before the retention cutoff and merges the buckets before the whole hour at or
    // before 24 hours ago into one bucket per hour; the result is sorted by start.
    void compact(int retentionDays, Date now);

    // The buckets starting in [from, to), in stored order, never split.
    std::vector<TrafficBucket> bucketsInRange(Date from, Date to) const;
    // The received and sent bytes of those buckets (countedBytes): the one sum every view of a span
    // shows, so two views of the same span agree.
    std::pair<double, double> bytesInRange(Date from, Date to) const;

    const std::vector<TrafficBucket>& buckets() const { return m_buckets; }
    const std::optional<Date>& lastRecorded() const { return m_lastRecorded; }

    TrafficArchive() = default;
    TrafficArchive(std::vector<TrafficBucket> buckets, std::optional<Date> lastRecorded)
        : m_buckets(std::move(buckets))
        , m_lastRecorded(lastRecorded)
    {
    }
    bool operator==(const TrafficArchive&) const = default;

private:
    std::vector<TrafficBucket> m_buckets;
    std::optional<Date> m_lastRecorded;
};

void to_json(nlohmann::json& j, const TrafficArchive& archive);
void from_json(const nlohmann::json& j, TrafficArchive& archive);
// The stored archive as from_json reads it, decoded a bucket at a time; no value for a text that
// does not decode.
std::optional<TrafficArchive> decodeTrafficArchive(std::string_view text);

} // namespace tallyvane
