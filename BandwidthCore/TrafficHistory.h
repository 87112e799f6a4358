#pragma once

#include <cstddef>
#include <deque>

#include <nlohmann/json.hpp>

#include "BandwidthCore/TrafficSample.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// The interface samples of the last 24 hours (at most 60,000) with running byte totals since
// `since`; the content of "traffic.json".
class TrafficHistory {
public:
    static constexpr double kWindowSeconds = 86'400;
    static constexpr std::size_t kMaxSamples = 60'000;

    TrafficHistory() = default;
    // A new history starts its totals at `start` (the clock's now).
    explicit TrafficHistory(Date start)
        : since(start)
    {
    }

    // Adds the sample and its bytes, then drops the samples more than 24 hours older than it
    // (wherever they stand) and the oldest beyond the cap. Constant time while samples arrive in
    // time order; after the clock was set back, a linear pass until the stragglers have aged out.
    void append(const TrafficSample& sample);

    const std::deque<TrafficSample>& samples() const { return m_samples; }
    void setSamples(std::deque<TrafficSample> samples);

    double downloaded = 0;
    double uploaded = 0;
    Date since;

    bool operator==(const TrafficHistory& other) const
    {
        return m_samples == other.m_samples && downloaded == other.downloaded && uploaded == other.uploaded
            && since == other.since;
    }

private:
    void prune(Date limit);
    void dropFront();
    void recount();

    std::deque<TrafficSample> m_samples;
    // Adjacent pairs whose later sample is older than the earlier one; zero means the list is
    // sorted and everything past the limit is a prefix.
    std::size_t m_inversions = 0;
    // Never above the oldest kept time, so "nothing to prune" is one comparison.
    Date m_oldest;
};

void to_json(nlohmann::json& j, const TrafficHistory& history);
void from_json(const nlohmann::json& j, TrafficHistory& history);

} // namespace tallyvane
