#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/BandwidthRatePoint.h"
#include "BandwidthCore/BandwidthUISettings.h"
#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"

namespace tallyvane {

// A plotted reading and the number of gaps before it inside the window.
struct TrafficPlotSample {
    BandwidthRatePoint point;
    int segment = 0;
    bool operator==(const TrafficPlotSample&) const = default;
};

// Everything the dashboard's traffic-history chart shows for one evaluation, derived from the
// readings, the settings, the chosen window and the inspected time. The readings are read in one
// pass; only the window's points are kept. Pure; main thread.
class TrafficHistoryContent {
public:
    static constexpr double kDefaultChartHeight = 158;

    struct Inputs {
        const std::vector<BandwidthRatePoint>& points;
        const BandwidthUISettings& settings;
        int minutes = 10;
        std::optional<Date> selectedDate;
        Date now;
        const Calendar& calendar;
        ClockText::HourCycle cycle = ClockText::HourCycle::twentyFourHour;
    };

    explicit TrafficHistoryContent(const Inputs& inputs);

    Date windowStart() const { return m_start; }
    Date windowEnd() const { return m_end; }
    // The window's readings with their segments, in input order.
    const std::vector<TrafficPlotSample>& plotSamples() const { return m_samples; }
    bool isEmpty() const { return m_samples.empty(); }
    int scaleIndex() const { return m_scaleIndex; }
    const std::string& unitLabel() const { return m_unitLabel; }
    // A rate in bytes per second in the axis unit.
    double plotted(double bytesPerSecond) const;
    double yTop() const { return m_yTop; }
    // Two readings further apart than this (seconds) break the line.
    double gapThreshold() const { return m_gapThreshold; }
    const std::optional<BandwidthRatePoint>& selectedPoint() const { return m_selected; }
    const std::string& inspectionText() const { return m_inspectionText; }
    bool showsBreakNote() const { return !m_samples.empty() && m_samples.back().segment > 0; }
    std::string accessibilityLabel() const { return "Download and upload history in " + m_unitLabel; }
    ChartContent chart() const;

    // The time a slider at `offset` (0: window start, 1: now) inspects.
    static Date offsetDate(Date now, int minutes, double offset);
    // The top of the value axis for the largest plotted value.
    static double roundedTop(double largest);

private:
    std::string timeText(Date date, bool withSeconds) const;

    BandwidthUISettings m_settings;
    Calendar m_calendar;
    ClockText::HourCycle m_cycle;
    Date m_start;
    Date m_end;
    std::optional<Date> m_selectedDate;
    std::vector<TrafficPlotSample> m_samples;
    int m_scaleIndex = 0;
    double m_factor = 1;
    std::string m_unitLabel;
    double m_yTop = 1;
    double m_gapThreshold = 10;
    std::optional<BandwidthRatePoint> m_selected;
    std::string m_inspectionText;
};

} // namespace tallyvane
