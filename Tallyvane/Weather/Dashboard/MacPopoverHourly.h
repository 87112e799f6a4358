#pragma once

#include <QScrollArea>

#include <vector>

#include "Tallyvane/Weather/Dashboard/HourlyStripContent.h"

namespace tallyvane {

// The weather dashboard's hourly strip: a row of 60-point hour cells that scrolls sideways, without
// scroll bars, a cell at a time. It shows whole cells only: what a cell cut at its edge would leave
// of the width is left empty, so no hour is cut off mid-word, and every scroll step (and the end of
// the range) lands on a cell's edge. No state of its own. Main thread only.
class MacPopoverHourly : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 60;

    explicit MacPopoverHourly(QWidget* parent = nullptr);

    void setValues(const ConsensusForecast& forecast, const WeatherSettings& settings);
    const std::vector<HourlyStripCell>& cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitWholeCells();

    std::vector<HourlyStripCell> m_cells;
};

} // namespace tallyvane
