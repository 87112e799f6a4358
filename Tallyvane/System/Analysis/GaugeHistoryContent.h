#pragma once

#include <QColor>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/GaugeArchive.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/System/Analysis/AnalysisTexts.h"

namespace tallyvane {

// What one gauge history card plots: metric keys with their labels, over a window of the archive.
struct GaugeHistorySpec {
    struct Series {
        std::string key;
        std::string label;
    };
    std::vector<Series> keys;
    std::string unit; // axis label and the unit of every read-out ("%", "GB", "dBm", "Mbps")
    double scale = 1; // every bucket mean is divided by it (1e9 for bytes shown in GB)
    int days = 1; // without `from`: 1 is since local midnight, n the last n × 86,400 s
    std::string title;
    std::optional<QColor> fill;
    std::optional<Date> from;
    std::optional<Date> to; // none: now
    bool interactive = true;
};

// One plotted bucket mean of one key.
struct GaugePlot {
    std::string id; // key and bucket start in Unix seconds ("cpu.total1733900000.0")
    Date time;
    double value = 0;
    std::string series; // the key's label
    std::string run; // key and run number ("wifi.rssi0"); a gap starts the next run
    bool operator==(const GaugePlot&) const = default;
};

// The pure part of the gauge history card: window, points, runs, scale and read-out.
namespace GaugeHistoryContent {

// [start, end): `from` else today's local midnight (days 1) or now − days × 86,400 s; `to` else now.
std::pair<Date, Date> window(const GaugeHistorySpec& spec, Date now, const Calendar& calendar);

// The points of every key in key order, each key's in archive order; a key's run grows by one
// where the gap to its previous sample exceeds max(120 s, or 360 s for "storage." keys, 1.5 × the
// previous bucket's length).
std::vector<GaugePlot> points(
    const GaugeHistorySpec& spec, const GaugeArchive& archive, Date now, const Calendar& calendar);

// The y axis holds zero unless the unit is "dBm" or a key is a "storage." one.
bool includesZero(const GaugeHistorySpec& spec);

// The distinct point times, ascending.
std::vector<Date> inspectionTimes(const std::vector<GaugePlot>& points);

// The points exactly at the inspected time, in list (key) order.
std::vector<GaugePlot> readout(const std::vector<GaugePlot>& points, Date inspection);

// "-61.0 dBm": the value with one decimal, a space and the unit.
std::string valueText(double value, const std::string& unit);

// "<title> in <unit>. Gaps mean no retained measurement."
std::string chartLabel(const GaugeHistorySpec& spec);

// The chart: per key a line broken between runs, a symbol per point (circle, diamond, triangle,
// square by key order in the interactive chart), the inspection rule, the y range of step 4. The
// interactive chart's points are read one by one by assistive tools: the series, then the value
// with its unit and the point's time written in `style`.
ChartContent chart(const GaugeHistorySpec& spec, const std::vector<GaugePlot>& points, std::optional<Date> inspection,
    const AnalysisTexts::TimeStyle& style);

} // namespace GaugeHistoryContent

} // namespace tallyvane
