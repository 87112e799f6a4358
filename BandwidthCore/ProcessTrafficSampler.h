#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "BandwidthCore/ProcessTrafficSource.h"
#include "MeterCore/Clock.h"

namespace tallyvane {

// Turns two consecutive per-process snapshots into per-process rates. Thread-safe: the state is
// behind its own mutex, which is not held while the source is read, so a reset may run meanwhile.
class ProcessTrafficSampler {
public:
    static constexpr double kMaxGapSeconds = 30;
    static constexpr const char* kUnavailable = "Per-app traffic is not available in this session.";

    explicit ProcessTrafficSampler(std::shared_ptr<ProcessTrafficSource> source, const Clock& clock = Clock::system());

    void reset();

    // Every row whose counters did not go back, with what it moved since the previous snapshot
    // (`receivedInInterval`, `sentInInterval`) and the rates made of it, sorted by download +
    // upload, highest first (stable). A row the previous snapshot did not hold is a process that
    // got its first bytes in the interval: it is compared with zero, so its first interval counts
    // too, and consumers add every row they get, never taking one as a baseline. The only baseline
    // is this sampler's first pass (after construction or reset, or after a gap outside 0 to
    // 30 s), which returns nothing. Throws the source's MeterError, MeterError::unavailable when
    // the snapshot holds no row, Cancelled when stopped; none of these touches the stored snapshot.
    std::vector<ProcessTraffic> sample(std::stop_token stop = {});

    // The source's sentence on what it cannot see in this session, if any.
    std::optional<std::string> notice() const { return m_source->notice(); }

    std::unordered_map<std::string, ProcessTraffic> previous() const;
    std::optional<Date> previousTime() const;

private:
    std::shared_ptr<ProcessTrafficSource> m_source;
    const Clock& m_clock;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, ProcessTraffic> m_previous;
    std::optional<Date> m_previousTime;
};

} // namespace tallyvane
