/*
 * Keeps a sliding window of traffic samples beside running byte totals. append does the upkeep: it
 * adds to the totals, prunes by age and then by count. m_inversions and m_oldest describe the
 * deque and let prune choose between no work, dropping from the front and a full pass, so every
 * change to m_samples must keep them in step. Dropping samples never lowers the totals.
 */
#include "BandwidthCore/TrafficHistory.h"

#include <algorithm>

#include "BandwidthCore/JsonArrays.h"

namespace tallyvane {

void TrafficHistory::append(const TrafficSample& sample)
{
    // An empty deque leaves m_oldest stale, so the first sample resets it. The inversion test must
    // run before push_back, while back() is still the previous sample.
    if (m_samples.empty())
        m_oldest = sample.time;
    else if (sample.time < m_samples.back().time)
        ++m_inversions;
    m_oldest = std::min(m_oldest, sample.time);
    m_samples.push_back(sample);
    downloaded += sample.downloadedBytes;
    uploaded += sample.uploadedBytes;

    // The limit follows the newest sample, not the clock.
    prune(sample.time - Seconds(kWindowSeconds));
    // m_oldest is not raised here. A value that is too low merely makes a later prune look at the
    // front for nothing.
    while (m_samples.size() > kMaxSamples)
        dropFront();
}

void TrafficHistory::prune(Date limit)
{
    if (m_samples.empty() || m_oldest >= limit)
        return;
    if (m_inversions == 0) {
        while (!m_samples.empty() && m_samples.front().time < limit)
            dropFront();
    } else {
        // Out of order, expired samples can stand anywhere. Removing them creates new neighbours,
        // so the inversions have to be counted afresh: times 10, 30, 20 hold one, and none once 10
        // and 20 are gone.
        std::erase_if(m_samples, [limit](const TrafficSample& s) { return s.time < limit; });
        recount();
        return;
    }
    if (!m_samples.empty())
        m_oldest = m_samples.front().time;
}

void TrafficHistory::dropFront()
{
    // The first pair vanishes with the front sample, so its inversion must be taken off before the
    // pop.
    if (m_samples.size() > 1 && m_samples[1].time < m_samples[0].time)
        --m_inversions;
    m_samples.pop_front();
}

void TrafficHistory::recount()
{
    m_inversions = 0;
    if (m_samples.empty())
        return;
    m_oldest = m_samples.front().time;
    for (std::size_t i = 1; i < m_samples.size(); ++i) {
        if (m_samples[i].time < m_samples[i - 1].time)
            ++m_inversions;
        m_oldest = std::min(m_oldest, m_samples[i].time);
    }
}

void TrafficHistory::setSamples(std::deque<TrafficSample> samples)
{
    // The totals stay as they are; whoever replaces the samples sets them separately, as from_json
    // does.
    m_samples = std::move(samples);
    recount();
}

void to_json(nlohmann::json& j, const TrafficHistory& history)
{
    auto samples = nlohmann::json::array();
    for (const auto& sample : history.samples())
        samples.push_back(sample);
    // encodedTrafficHistory writes these keys by hand, so a change here must be made there too.
    j = nlohmann::json { { "samples", std::move(samples) }, { "downloaded", history.downloaded },
        { "uploaded", history.uploaded }, { "since", history.since } };
}

void from_json(const nlohmann::json& j, TrafficHistory& history)
{
    using json_fields::required;
    // Every sample is decoded and kept: one malformed sample refuses the document, and the cap and
    // the 24-hour window apply at the next append, not at load.
    std::deque<TrafficSample> samples;
    // Samples go into a local deque first, so a malformed one throws before history is touched.
    for (const auto& sample : json_arrays::requiredArray(j, "samples"))
        samples.push_back(sample.get<TrafficSample>());
    history.downloaded = json_fields::requiredTotal<double>(j, "downloaded", json_fields::Total::bytes);
    history.uploaded = json_fields::requiredTotal<double>(j, "uploaded", json_fields::Total::bytes);
    history.since = required<Date>(j, "since");
    history.setSamples(std::move(samples));
}

} // namespace tallyvane
