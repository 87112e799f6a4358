#pragma once

#include <QScrollArea>

#include <vector>

#include "Tallyvane/Weather/Dashboard/HourlyStripContent.h"

namespace tallyvane {

// The weather dashboard's hourly strip: a row of 60-point hour cells that scrolls sideways, without
// scroll bars. No state of its own. Main thread only.
class MacPopoverHourly : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 60;

    explicit MacPopoverHourly(QWidget* parent = nullptr);

    void setValues(const ConsensusForecast& forecast, const WeatherSettings& settings);
    const std::vector<HourlyStripCell>& cells() const { return m_cells; }

private:
    std::vector<HourlyStripCell> m_cells;
};

} // namespace tallyvane
