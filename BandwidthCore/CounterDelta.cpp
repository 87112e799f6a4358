/*
 * Turns two cumulative counter readings into per-second rates. The last reading is kept between
 * calls and replaced on each one, so the first call after construction or a reset yields no
 * sample.
 */
#include "BandwidthCore/CounterDelta.h"

namespace tallyvane {

std::optional<TrafficSample> CounterDelta::update(Date now, std::uint64_t received, std::uint64_t sent)
{
    std::optional<TrafficSample> sample;
    if (m_previous) {
        const double gap = (now - m_previous->time).count();
        // Written so that a NaN gap fails the test.
        if (gap >= 0.25 && gap < 15 && received >= m_previous->received && sent >= m_previous->sent) {
            // Subtracting as integers keeps the difference exact for large totals, and the check
            // above rules out wrap-around. A rise of 6,000,000 bytes over 3 s gives 2,000,000
            // bytes per second.
            const double downloaded = double(received - m_previous->received);
            const double uploaded = double(sent - m_previous->sent);
            sample = TrafficSample { now, downloaded / gap, uploaded / gap, downloaded, uploaded };
        }
    }
    // Replaced even when no sample came out, so the bytes of a rejected gap appear in no later
    // sample.
    m_previous = Reading { now, received, sent };
    return sample;
}

} // namespace tallyvane
