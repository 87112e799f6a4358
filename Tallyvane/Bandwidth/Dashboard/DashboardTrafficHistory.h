#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "BandwidthCore/BandwidthRatePoint.h"
#include "BandwidthCore/BandwidthUISettings.h"
#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Bandwidth/Dashboard/TrafficHistoryContent.h"
#include "Tallyvane/Charts/ClockText.h"

class QLabel;
class QSlider;
class QStackedWidget;

namespace tallyvane {

class ChartView;
class DisclosureButton;
class SegmentedPicker;

// The dashboard's traffic-history section: the last 10 or 60 minutes of download and upload rates,
// broken where readings are missing, with a read-out and an inspection slider. Its window,
// inspected time and slider position live as long as the widget. Main thread only.
class DashboardTrafficHistory : public QWidget {
    Q_OBJECT
public:
    struct Clocking {
        const Clock& clock = Clock::system();
        Calendar calendar = Calendar::current();
        ClockText::HourCycle cycle = ClockText::localeHourCycle();
    };

    DashboardTrafficHistory(
        Clocking clocking, double chartHeight = TrafficHistoryContent::kDefaultChartHeight, QWidget* parent = nullptr);

    // New readings or settings: the section is evaluated again at the clock's time.
    void setInputs(std::vector<BandwidthRatePoint> points, const BandwidthUISettings& settings);
    // Evaluates again without new inputs (the window follows the clock).
    void reevaluate();

    int minutes() const { return m_minutes; }
    void setMinutes(int minutes);
    std::optional<Date> selectedDate() const { return m_selectedDate; }
    void setSelectedDate(std::optional<Date> date);
    // The slider's position across the window, 0 ... 1.
    void setInspectionOffset(double offset);
    double inspectionOffset() const { return m_inspectionOffset; }
    // Hover at chart widget x; nothing happens before the chart has a plot area.
    void hoverAt(double x);

    const TrafficHistoryContent& content() const { return *m_content; }
    ChartView* chart() const { return m_chart; }
    QLabel* readout() const { return m_readout; }
    QLabel* breakNote() const { return m_note; }
    QLabel* waitingText() const { return m_waiting; }
    QLabel* unitText() const { return m_unit; }
    DisclosureButton* inspectButton() const { return m_inspect; }
    QSlider* slider() const { return m_slider; }
    SegmentedPicker* rangePicker() const { return m_picker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(TrafficHistoryContent content);

    Clocking m_clocking;
    std::vector<BandwidthRatePoint> m_points;
    BandwidthUISettings m_settings;
    int m_minutes = 10;
    std::optional<Date> m_selectedDate;
    double m_inspectionOffset = 1.0;
    std::optional<TrafficHistoryContent> m_content;
    SegmentedPicker* m_picker;
    QLabel* m_unit;
    QStackedWidget* m_body;
    QLabel* m_waiting;
    ChartView* m_chart;
    QLabel* m_readout;
    QLabel* m_note;
    DisclosureButton* m_inspect;
    QSlider* m_slider;
};

} // namespace tallyvane
