/*
 * Keeps the last snapshot and its time under one mutex, and turns each new one into rates by
 * subtracting counters id by id. sample() reads the source first, then locks, compares and
 * replaces the snapshot, even when the gap is unusable and nothing is returned.
 */
#include "BandwidthCore/ProcessTrafficSampler.h"

#include <algorithm>
#include <unordered_set>

#include "MeterCore/MeterError.h"

namespace tallyvane {

ProcessTrafficSampler::ProcessTrafficSampler(std::shared_ptr<ProcessTrafficSource> source, const Clock& clock)
    : m_source(std::move(source))
    , m_clock(clock)
{
}

void ProcessTrafficSampler::reset()
{
    std::lock_guard lock(m_mutex);
    m_previous.clear();
    m_previousTime.reset();
}

std::vector<ProcessTraffic> ProcessTrafficSampler::sample(std::stop_token stop)
{
    auto rows = m_source->read(stop);
    if (stop.stop_requested())
        throw Cancelled();
    // Taken after the read, so a slow read counts towards the gap.
    const Date now = m_clock.now();
    if (rows.empty())
        throw MeterError::unavailable(kUnavailable);

    // Copied before the loop below moves rows into the result.
    std::unordered_map<std::string, ProcessTraffic> snapshot;
    for (const auto& row : rows)
        snapshot.try_emplace(row.id(), row); // the first row of an id wins

    std::lock_guard lock(m_mutex);
    std::vector<ProcessTraffic> emitted;
    if (m_previousTime) {
        const double gap = (now - *m_previousTime).count();
        // A zero gap would divide by zero, and a negative one means the clock went back.
        if (gap > 0 && gap < kMaxGapSeconds) {
            std::unordered_set<std::string> ids;
            for (auto& row : rows) {
                auto id = row.id();
                if (!ids.insert(id).second)
                    continue; // the first row of an id wins, as in the snapshot
                // New since the previous snapshot: every byte it has moved is in this interval.
                const auto before = m_previous.find(id);
                const std::uint64_t received = before == m_previous.end() ? 0 : before->second.received;
                const std::uint64_t sent = before == m_previous.end() ? 0 : before->second.sent;
                // Unsigned subtraction would wrap here. The lower counters still enter the
                // snapshot, so the next pass compares with them.
                if (row.received < received || row.sent < sent)
                    continue;
                // Received going from 1,000 to 4,000 over 2 s gives 3,000 bytes and 1,500 bytes
                // per second.
                row.receivedInInterval = row.received - received;
                row.sentInInterval = row.sent - sent;
                row.download = double(row.receivedInInterval) / gap;
                row.upload = double(row.sentInInterval) / gap;
                emitted.push_back(std::move(row));
            }
            std::stable_sort(emitted.begin(), emitted.end(), [](const ProcessTraffic& a, const ProcessTraffic& b) {
                return a.download + a.upload > b.download + b.upload;
            });
        }
    }
    // Replaced whole, so ids missing from this pass are forgotten.
    m_previous = std::move(snapshot);
    m_previousTime = now;
    return emitted;
}

std::unordered_map<std::string, ProcessTraffic> ProcessTrafficSampler::previous() const
{
    std::lock_guard lock(m_mutex);
    return m_previous;
}

std::optional<Date> ProcessTrafficSampler::previousTime() const
{
    std::lock_guard lock(m_mutex);
    return m_previousTime;
}

} // namespace tallyvane
