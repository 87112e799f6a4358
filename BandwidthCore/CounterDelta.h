#pragma once

#include <cstdint>
#include <optional>

#include "BandwidthCore/TrafficSample.h"

namespace tallyvane {

// The previous counter reading and the rule that turns two readings into a sample.
class CounterDelta {
public:
    struct Reading {
        Date time;
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        bool operator==(const Reading&) const = default;
    };

    // A sample only for a gap of at least 0.25 s and under 15 s with neither total gone down; the
    // new reading becomes the base in every case, so a pause or a counter reset re-bases.
    std::optional<TrafficSample> update(Date now, std::uint64_t received, std::uint64_t sent);
    void reset() { m_previous.reset(); }
    const std::optional<Reading>& previous() const { return m_previous; }

private:
    std::optional<Reading> m_previous;
};

} // namespace tallyvane
