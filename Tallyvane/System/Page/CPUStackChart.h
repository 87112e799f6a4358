#pragma once

#include <optional>
#include <vector>

#include "Tallyvane/Charts/ChartView.h"

namespace tallyvane {

// The per-app CPU chart: the chart widget's axes and read-out over stacked bands that it fills
// pixel by pixel into one image. A week of steps in eight bands is thousands of thin bars, and
// the raster engine's cost per bar (far more than its pixels) would make every paint slow.
class CPUStackChart : public ChartView {
    Q_OBJECT
public:
    explicit CPUStackChart(QWidget* parent = nullptr);

    // Bands of bar points (x to x1, y0 to y), stacked without overlap.
    void setBands(ChartContent content);
    const std::vector<ChartSeries>& bands() const { return m_bands; }
    // Names the step drawn in the device pixel under the pointer, as the bands were last painted.
    std::optional<ChartReadout> readoutAt(double position) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::vector<ChartSeries> m_bands;
    std::optional<double> m_paintedRatio; // the screen's until the first paint
};

} // namespace tallyvane
