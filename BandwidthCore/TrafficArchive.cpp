/*
 * Collects traffic samples into time buckets and thins them out with age. record adds each
 * accepted sample to a minute bucket and moves m_lastRecorded, which both rejects older samples
 * and measures gaps. It never shrinks the list, so the owner has to call compact for old minutes
 * to become hours and expired buckets to go. The range queries read the same list, and the JSON
 * functions store it together with m_lastRecorded.
 */
#include "BandwidthCore/TrafficArchive.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "BandwidthCore/JsonArrays.h"
#include "BandwidthCore/Retention.h"
#include "MeterCore/JsonRecordStream.h"

namespace tallyvane {

namespace {

bool usableBytes(double bytes)
{
    // A single NaN or infinity added to a bucket would spoil its sum for good.
    return std::isfinite(bytes) && bytes >= 0;
}

// The interval a sample covers: from a rate where there is one, else from the last recording.
double coveredSeconds(const TrafficSample& sample, const std::optional<Date>& lastRecorded)
{
    // Bytes divided by rate give the time: 3,000 bytes at a rate of 1,500 cover 2 seconds. The
    // rate must be above zero, which also rules out dividing by zero.
    if (sample.download > 0)
        return sample.downloadedBytes / sample.download;
    if (sample.upload > 0)
        return sample.uploadedBytes / sample.upload;
    if (!lastRecorded)
        return 0;
    return (sample.time - *lastRecorded).count();
}

} // namespace

void TrafficArchive::record(const TrafficSample& sample)
{
    // After the clock is set back, samples are ignored until their time passes the last recorded
    // one again.
    if (m_lastRecorded && sample.time <= *m_lastRecorded)
        return;
    if (!usableBytes(sample.downloadedBytes) || !usableBytes(sample.uploadedBytes))
        return;
    // The estimate needs the previous m_lastRecorded, so it must come before the update below;
    // afterwards the gap would be zero. It counts as observed from 0.25 up to, but not including,
    // 15 seconds: a 2-second interval adds 2, a 40-second gap adds 0.
    const double estimate = coveredSeconds(sample, m_lastRecorded);
    m_lastRecorded = sample.time;

    // Rounds down to the whole minute: second 125 falls into the bucket that starts at 120.
    const Date start = dateFromUnixSeconds(std::floor(unixSeconds(sample.time) / kMinute) * kMinute);
    // Unsampled time (a pause, the first sample) adds bytes but no observed time.
    const double observed = std::isfinite(estimate) && estimate >= 0.25 && estimate < 15 ? estimate : 0;
    // The current minute is nearly always the last bucket.
    const auto existing = std::find_if(m_buckets.rbegin(), m_buckets.rend(),
        [start](const TrafficBucket& b) { return b.start == start && b.seconds == kMinute; });
    // The length was compared as well as the start, so an hourly bucket that begins at this minute
    // is not mistaken for it.
    if (existing != m_buckets.rend()) {
        existing->download += sample.downloadedBytes;
        existing->upload += sample.uploadedBytes;
        // Estimates can overlap the minute's edge: 59 seconds plus 2 is held at 60.
        existing->observedSeconds = std::min(existing->observedSeconds + observed, double(kMinute));
    } else {
        m_buckets.push_back({ start, kMinute, sample.downloadedBytes, sample.uploadedBytes, observed });
    }
}

void TrafficArchive::compact(int retentionDays, Date now)
{
    const Date cutoff = Retention::cutoff(retentionDays, now);
    // Rounding down to a whole hour keeps an hour from being half merged: at 15:30 the boundary is
    // 15:00 the day before.
    const Date boundary = Retention::hourStart(Retention::hourNumber(now - Seconds(86'400.0)));

    std::vector<TrafficBucket> recent;
    std::vector<TrafficBucket> hours;
    // Maps an hour to its index in hours. An index stays valid when push_back reallocates the
    // vector; a pointer would not.
    std::map<double, std::size_t> groups;
    for (const auto& bucket : m_buckets) {
        if (bucket.start < cutoff)
            continue;
        if (bucket.start >= boundary) {
            recent.push_back(bucket);
            continue;
        }
        const double hour = Retention::hourNumber(bucket.start);
        // hours.size() is the index the new bucket gets if the hour is new; otherwise the stored
        // index is returned. Hourly buckets from an earlier pass take this path too and absorb
        // late minutes of their hour.
        const auto [group, isNew] = groups.try_emplace(hour, hours.size());
        if (isNew) {
            hours.push_back({ Retention::hourStart(hour), kHour, 0, 0, 0 });
        }
        auto& target = hours[group->second];
        target.download += bucket.download;
        target.upload += bucket.upload;
        target.observedSeconds += bucket.observedSeconds;
    }
    for (auto& hour : hours)
        hour.observedSeconds = std::min(hour.observedSeconds, double(kHour));
    recent.insert(recent.end(), hours.begin(), hours.end());
    // The hours were appended behind the newer minutes, so sorting restores time order. record
    // relies on the newest bucket being near the end for its quick search from the back.
    std::stable_sort(
        recent.begin(), recent.end(), [](const TrafficBucket& a, const TrafficBucket& b) { return a.start < b.start; });
    m_buckets = std::move(recent);
}

std::vector<TrafficBucket> TrafficArchive::bucketsInRange(Date from, Date to) const
{
    std::vector<TrafficBucket> result;
    // The end is exclusive, so adjoining ranges count a bucket once. Only the start decides: an
    // hour that began before from is left out whole.
    std::copy_if(m_buckets.begin(), m_buckets.end(), std::back_inserter(result),
        [from, to](const TrafficBucket& b) { return b.start >= from && b.start < to; });
    return result;
}

std::pair<double, double> TrafficArchive::bytesInRange(Date from, Date to) const
{
    return countedBytesOf(m_buckets, [from, to](const TrafficBucket& b) { return b.start >= from && b.start < to; });
}

void to_json(nlohmann::json& j, const TrafficArchive& archive)
{
    j = nlohmann::json { { "buckets", archive.buckets() } };
    json_fields::putOptional(j, "lastRecorded", archive.lastRecorded());
}

void from_json(const nlohmann::json& j, TrafficArchive& archive)
{
    auto buckets = json_arrays::decodeArray<TrafficBucket>(json_arrays::requiredArray(j, "buckets"));
    archive = TrafficArchive(std::move(buckets), json_fields::optional<Date>(j, "lastRecorded"));
}

std::optional<TrafficArchive> decodeTrafficArchive(std::string_view text)
{
    std::vector<TrafficBucket> buckets;
    // Each bucket becomes a struct as soon as it is parsed, so the whole array is not held as a
    // JSON tree. rest carries the other members.
    const auto rest = json_records::stream(
        text, "buckets", [&](nlohmann::json&& bucket) { buckets.push_back(bucket.get<TrafficBucket>()); });
    if (!rest)
        return std::nullopt;
    try {
        // A lastRecorded that cannot be read refuses the whole archive, though a missing one is
        // accepted.
        return TrafficArchive(std::move(buckets), json_fields::optional<Date>(*rest, "lastRecorded"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace tallyvane
