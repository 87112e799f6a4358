#pragma once

#include <QWidget>

#include <vector>

#include "Tallyvane/Weather/Dashboard/TrendChartContent.h"

class QLabel;
class QSlider;

namespace tallyvane {

class ChartView;
class SegmentedPicker;

// The weather dashboard's next-hours chart of the temperature or the chance of rain, with the
// inspected hour picked by hovering, dragging or the small slider. Keeps only its metric and the
// inspected index, which survive new samples and are clamped when read. Main thread only.
class MacPopoverTrend : public QWidget {
    Q_OBJECT
public:
    explicit MacPopoverTrend(QWidget* parent = nullptr);

    void setValues(std::vector<WeatherSample> samples, const WeatherSettings& settings);
    void setMetric(TrendChartContent::Metric metric);
    // Inspects the hour nearest the date under widget x of the chart; nothing off the plot.
    void updateInspection(double x);

    TrendChartContent::Metric metric() const { return m_metric; }
    double inspection() const { return m_inspection; }
    ChartView* chartView() const { return m_chart; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* readoutLabel() const { return m_readout; }
    QSlider* slider() const { return m_slider; }
    SegmentedPicker* picker() const { return m_picker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();

    std::vector<WeatherSample> m_trend;
    TemperatureUnit m_unit = TemperatureUnit::celsius;
    TrendChartContent::Metric m_metric = TrendChartContent::Metric::temperature;
    double m_inspection = 0;
    SegmentedPicker* m_picker;
    ChartView* m_chart;
    QLabel* m_empty;
    QLabel* m_readout;
    QLabel* m_inspectLabel;
    QSlider* m_slider;
};

} // namespace tallyvane
