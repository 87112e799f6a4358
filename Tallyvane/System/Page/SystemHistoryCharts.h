#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/GaugeArchive.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"

class QLabel;

namespace tallyvane {

class ChartView;

// The gauge archive's last 48 hours as small charts stacked one above the other (CPU, memory and,
// with a battery, its charge), sharing one time range, one selection and one read-out under them.
// Main thread only.
class SystemHistoryCharts : public QWidget {
public:
    SystemHistoryCharts(const GaugeArchive& archive, Date now, const Calendar& calendar, ClockText::HourCycle cycle,
        QWidget* parent = nullptr);

    // Shows the archive at `now` in the same charts; false when their titles, heights or legends
    // would differ, and the caller builds new charts.
    bool update(const GaugeArchive& archive, Date now);
    const std::vector<ChartView*>& charts() const { return m_charts; }

private:
    // What the read-outs read: replaced, not rebuilt, with new gauges. The charts keep their own
    // copies of the buckets: the archive changes, and may be replaced, before they are updated.
    struct Shown {
        std::vector<GaugeBucket> buckets;
        std::vector<const GaugeBucket*> recent; // into `buckets`
        std::vector<ChartContent> bases;

        void keep(std::vector<GaugeBucket> shown);
    };
    // The archive's buckets, first bucket, last recording and the time the charts were drawn at.
    using Stamp = std::tuple<std::size_t, double, double, double>;
    static Stamp stampOf(const GaugeArchive& archive, Date now);
    void setReadout(ChartContent& content);
    // The read-out of the time under the pointer in chart `selecting` (none: no selection) and a
    // rule at that time in every other chart, over its base content.
    void showSelection(std::optional<std::size_t> selecting);
    // Every chart's base content, with the selection kept.
    void showBases();

    Calendar m_calendar;
    ClockText::HourCycle m_hourCycle;
    std::vector<ChartView*> m_charts;
    QLabel* m_readout = nullptr;
    std::optional<std::size_t> m_selecting; // the chart under the pointer that selects a time
    std::shared_ptr<Shown> m_shown = std::make_shared<Shown>();
    Stamp m_stamp;
    // The charts and legends the charts were built with.
    std::vector<std::string> m_shape;
};

} // namespace tallyvane
