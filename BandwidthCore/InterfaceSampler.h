#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "BandwidthCore/CounterDelta.h"
#include "BandwidthCore/InterfaceCounterSource.h"
#include "MeterCore/Clock.h"

namespace tallyvane {

// Sums the byte counters of the interfaces that carry the default route (without one: of the
// physical interfaces) that are up, and turns consecutive sums into samples. Shared between
// threads: the traffic loop reads it on the sampling thread while the main thread may read or reset
// it; each call holds the sampler's own mutex across the counter read, so two readings never
// interleave.
class InterfaceSampler {
public:
    // A read's outcome with the number of resets before it: a reading handed to another thread is
    // stale there once resets() has moved past it.
    struct Reading {
        std::optional<TrafficSample> sample;
        std::uint64_t resets = 0;
    };

    explicit InterfaceSampler(
        std::shared_ptr<const InterfaceCounterSource> source, const Clock& clock = Clock::system());

    Reading read();
    std::optional<TrafficSample> sample() { return read().sample; }
    // Drops the base, so the next read only lays a new one, and counts the reset.
    void reset();
    std::uint64_t resets() const;

    CounterDelta delta() const;
    std::set<std::string> interfaces() const;

private:
    std::shared_ptr<const InterfaceCounterSource> m_source;
    const Clock& m_clock;
    mutable std::mutex m_mutex;
    CounterDelta m_delta;
    std::set<std::string> m_interfaces;
    std::uint64_t m_resets = 0;
};

} // namespace tallyvane
