#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/GaugeArchive.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"

namespace tallyvane {

// One plotted value of the 48-hour charts: a bucket's average of one metric, scaled, and the
// number of the unbroken stretch of its series it belongs to.
struct HistoryPoint {
    Date time;
    double value = 0;
    std::string series;
    int run = 0;

    bool operator==(const HistoryPoint&) const = default;
};

// The CPU, memory and battery charts of the last 48 hours of the gauge archive, with the shared
// read-out of the bucket nearest a selected time. Pure apart from the colours of the contents.
namespace SystemHistoryContent {

inline constexpr double kWindowSeconds = 172'800;

// The buckets that start strictly later than `now` minus 48 hours (no upper end), in order.
std::vector<const GaugeBucket*> recentBuckets(const std::vector<GaugeBucket>& buckets, Date now);

// Copies of the recent buckets holding only the gauges the charts and the read-out show: what
// the charts keep of an archive that goes on changing, and may be replaced, after they are drawn.
std::vector<GaugeBucket> shownBuckets(const std::vector<const GaugeBucket*>& recent);

// A series of one metric: a bucket without the metric gives no point; a new run starts where two
// neighbours lie more than three times the larger bucket length apart.
std::vector<HistoryPoint> points(
    const std::vector<const GaugeBucket*>& recent, const std::string& key, const std::string& label, double scale);

// The shared time range: from the first recent start to `now`, widened to hold the last start
// and never running backwards; [now, now] without buckets.
std::pair<Date, Date> timeRange(const std::vector<const GaugeBucket*>& recent, Date now);
// 0 to max(1, 1.1 × the largest value); 1.1 without points.
double memoryTop(const std::vector<HistoryPoint>& points);
// "75%" (truncated toward zero), "2 GB" or "0.5 GB" (truncated to tenths).
std::string axisLabel(double value, const std::string& unit);

// The bucket nearest the selection (the earlier of two equally near); none without buckets.
const GaugeBucket* nearest(const std::vector<const GaugeBucket*>& recent, Date selection);
// Whether a recent bucket holds a battery charge: the battery chart and the read-out's battery
// part are shown only then (a machine without a battery records none).
bool holdsBattery(const std::vector<const GaugeBucket*>& recent);
// "Tue 3:05 PM · CPU 12% · compressed 1.4 GB · swap 512 MB · battery 87% on charger"; the battery
// part only `withBattery`, where it reads "battery —" for a bucket without a charge.
std::string readout(const GaugeBucket& bucket, bool withBattery, const Calendar& calendar, ClockText::HourCycle cycle);

// One chart: its title, unit and height, and the content (one line series per series text, its
// runs separated by gaps, coloured in the text order of the series present).
struct Block {
    std::string title;
    std::string unit;
    int height = 80;
    std::vector<std::string> legend; // the series texts, sorted; shown from two on
    ChartContent content;
    std::shared_ptr<const std::vector<HistoryPoint>> points; // in the order of the block's series
};
// The battery chart only where the window holds a battery reading.
std::vector<Block> blocks(const std::vector<const GaugeBucket*>& recent, Date now);

// Offers each point of the block to assistive technology, named by its line ("Average0": the series
// and its run) and valued "Time Tue 15:05, % 12.3, Run Average0, Series Average". The texts are
// made only when a screen reader asks: 48 hours hold thousands of minute buckets.
void setMarks(Block& block, const Calendar& calendar, ClockText::HourCycle cycle);

} // namespace SystemHistoryContent

} // namespace tallyvane
