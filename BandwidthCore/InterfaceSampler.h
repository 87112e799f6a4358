#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "BandwidthCore/CounterDelta.h"
#include "BandwidthCore/InterfaceCounterSource.h"
#include "MeterCore/Clock.h"

namespace tallyvane {

// Sums the byte counters of the physical interfaces that are up and turns consecutive sums into
// samples. Not thread-safe: its owner calls it from one task.
class InterfaceSampler {
public:
    explicit InterfaceSampler(
        std::shared_ptr<const InterfaceCounterSource> source, const Clock& clock = Clock::system());

    std::optional<TrafficSample> sample();
    void reset();

    const CounterDelta& delta() const { return m_delta; }
    const std::set<std::string>& interfaces() const { return m_interfaces; }

private:
    std::shared_ptr<const InterfaceCounterSource> m_source;
    const Clock& m_clock;
    CounterDelta m_delta;
    std::set<std::string> m_interfaces;
};

} // namespace tallyvane
