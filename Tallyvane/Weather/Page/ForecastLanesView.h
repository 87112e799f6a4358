#pragma once

#include <QWidget>

#include "Tallyvane/Weather/Page/WeatherForecastChart.h"

class QLabel;

namespace tallyvane {

class ChartView;
class SolarMemo;

// The lanes chart in the one chart widget, the read-out line of the hour under the pointer and
// the legend. The selection follows the pointer over the plot.
class ForecastLanesView : public QWidget {
    Q_OBJECT
public:
    ForecastLanesView(WeatherForecastChart chart, SolarMemo& memo, QWidget* parent = nullptr);

    ChartView* chartView() const { return m_chartView; }
    QLabel* readoutLabel() const { return m_readout; }
    const WeatherForecastChart& chart() const { return m_chart; }

private:
    void followPointer();

    WeatherForecastChart m_chart;
    ChartView* m_chartView;
    QLabel* m_readout;
};

} // namespace tallyvane
