#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "BandwidthCore/TrafficBucket.h"
#include "MeterCore/Date.h"
#include "MeterCore/GaugeArchive.h"
#include "Tallyvane/Overview/BriefingSources.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

// Small rules the section builders share.
namespace tallyvane::BriefingParts {

// A source the stores did not hand over reads as empty.
template <class T> const T& orEmpty(const T* value)
{
    static const T empty {};
    return value ? *value : empty;
}

// The whole hour counted from 1970-01-01 00:00 UTC that holds the instant.
inline Date hourStart(Date time)
{
    return dateFromUnixSeconds(std::floor(unixSeconds(time) / 3600) * 3600);
}

// A process group's name as the system views show it.
inline std::string appName(const BriefingSystemSource& system, const std::string& group)
{
    return system.appName ? system.appName(group) : group;
}

inline double traffic(const TrafficBucket& bucket)
{
    return countedBytes(bucket.download) + countedBytes(bucket.upload);
}

// (hour start, plain mean of the buckets' averages of the metric) per hour that has one,
// ascending, over the buckets starting in [from, to) (exclusive of from when `afterFrom`).
std::vector<OverviewBriefing::TimePoint> hourlyGauge(
    const std::string& metric, const std::vector<GaugeBucket>& buckets, Date from, Date to, bool afterFrom = false);

// Traffic summed per hour start, ascending.
std::vector<OverviewBriefing::TimePoint> hourlyTraffic(const std::vector<TrafficBucket>& buckets);

std::vector<double> values(const std::vector<OverviewBriefing::TimePoint>& points);

// Whole numbers drawn from a double: "—" where the figure is not finite.
std::string roundedText(double value);
std::string truncatedText(double value);

} // namespace tallyvane::BriefingParts
