#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// Aggregate traffic of one UTC minute (seconds 60) or hour (3,600), and how much of it was seen.
struct TrafficBucket {
    Date start;
    std::int64_t seconds = 60;
    double download = 0; // bytes
    double upload = 0;
    double observedSeconds = 0;

    // "120.0:60": the start's seconds since 1970, always with a fraction, and the length.
    std::string id() const;
    bool operator==(const TrafficBucket&) const = default;
};

// A stored byte count as a volume: one below zero, or not a number, counts as nothing.
inline double countedBytes(double bytes)
{
    return bytes > 0 && bytes < HUGE_VAL ? bytes : 0;
}

// The received and sent bytes of the buckets `keep` takes, each count as countedBytes: the one sum
// every view of a span shows, so two views of the same span agree.
template <class Buckets, class Keep> std::pair<double, double> countedBytesOf(const Buckets& buckets, Keep keep)
{
    std::pair<double, double> bytes;
    for (const TrafficBucket& bucket : buckets)
        if (keep(bucket)) {
            bytes.first += countedBytes(bucket.download);
            bytes.second += countedBytes(bucket.upload);
        }
    return bytes;
}

template <class Buckets> std::pair<double, double> countedBytesOf(const Buckets& buckets)
{
    return countedBytesOf(buckets, [](const TrafficBucket&) { return true; });
}

void to_json(nlohmann::json& j, const TrafficBucket& bucket);
void from_json(const nlohmann::json& j, TrafficBucket& bucket);

} // namespace tallyvane
