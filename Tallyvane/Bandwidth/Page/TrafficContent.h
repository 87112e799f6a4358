#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/BandwidthUISettings.h"
#include "BandwidthCore/TrafficBucket.h"
#include "BandwidthCore/TrafficSample.h"
#include "MeterCore/Calendar.h"
#include "Tallyvane/Bandwidth/Page/PageClock.h"
#include "Tallyvane/Charts/ChartContent.h"

// What the bandwidth page's rates section and traffic page show, from the central model's samples
// and the store's archive of the selected range. Pure; any thread.
namespace tallyvane::TrafficContent {

// A series of one mark in a palette colour.
ChartSeries series(std::string name, ChartMark mark, std::string colorKey);

struct Tile {
    std::string title;
    std::string value;
    std::string colorKey; // empty: the primary text colour
    bool operator==(const Tile&) const = default;
};

struct Rates {
    bool hasReading = false; // the central model holds a latest sample
    bool collecting = false;
    double currentDownload = 0; // the store's smoothed rates
    double currentUpload = 0;
    std::optional<TrafficSample> latest;
};

// Download, Upload, Received, Sent.
std::vector<Tile> tiles(
    const Rates& rates, const std::vector<TrafficBucket>& rangeBuckets, const BandwidthUISettings& settings);
std::string ratesCaption(const std::vector<TrafficBucket>& rangeBuckets);
std::string coverageNote(const std::vector<TrafficBucket>& rangeBuckets, const PageClock& clock);

// Three sampling intervals when they are 10 s or more, else 10 s.
double gapLimit(const BandwidthUISettings& settings);

// The samples of [start, end), each with the number of its unbroken stretch of readings.
struct BandwidthPlotPoint {
    TrafficSample sample;
    int run = 0;
};
std::vector<BandwidthPlotPoint> plotPoints(
    const std::deque<TrafficSample>& history, Date start, Date end, double gapLimit);

// The recent hour's rate lines (one download and one upload series per run) with the inspection
// rule; the volume chart's side-by-side bars per bucket. Both span start to max(end, start + 60 s).
// Each reading is offered to assistive technology once per line, as "Download" or "Upload" with its
// time and rate in the axis' unit, and the rule as "Inspection" with its time.
ChartContent rateChart(const std::vector<BandwidthPlotPoint>& points, const BandwidthUISettings& settings, Date start,
    Date end, std::optional<Date> inspection, const PageClock& clock);
// Download and upload bars side by side in each bucket's interval, in megabytes, on an axis from
// zero: the buckets hold volumes already counted (countedBytes), never below it. Each bar is offered
// to assistive technology as "Download" or "Upload" with its time and megabytes.
ChartContent directionBars(const std::vector<TrafficBucket>& buckets, const PageClock& clock);
// The volume chart's intervals: the shortest of 1, 5, 10, 15 and 30 minutes, 1, 2, 3, 6 and 12 hours
// and a day that cuts the range into at most this many, so each pair of bars stays wide enough to
// read as two (a day of minute buckets drawn one by one reads as one area).
inline constexpr std::size_t kMaxVolumeIntervals = 150;
std::int64_t volumeInterval(Date start, Date end);
// The buckets summed into intervals of that length, in time order; a bucket counts in the one its
// start falls in. Intervals start on the user's clock (a day at local midnight, two hours at 00:00,
// 02:00 …), whatever the zone's offset from UTC; a day interval spans its calendar day.
std::vector<TrafficBucket> volumeIntervals(
    const std::vector<TrafficBucket>& rangeBuckets, std::int64_t interval, const Calendar& calendar);
// The bars of the intervals (volumeIntervals) over the range, and no rule: the page writes the
// inspected interval in its read-out under the chart.
ChartContent volumeChart(const std::vector<TrafficBucket>& intervals, Date start, Date end, const PageClock& clock);

// The nearest sample of the whole history when nearer than the gap limit; its rates read "—"
// while the central model has no latest sample.
std::optional<std::string> sampleReadout(const std::deque<TrafficSample>& history, Date inspection, double gapLimit,
    bool hasReading, const BandwidthUISettings& settings, const PageClock& clock);
// The bucket whose interval holds the inspected time: given the volume chart's intervals, the one
// whose bars are under the pointer. None in a gap.
std::optional<std::string> bucketReadout(const std::vector<TrafficBucket>& buckets, Date inspection,
    const BandwidthUISettings& settings, const PageClock& clock);

} // namespace tallyvane::TrafficContent
