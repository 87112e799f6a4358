#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tallyvane {

class SystemMonitor;
class TileGrid;

// The panel of the latest system gauges: a titled card with adaptive columns, or (compact) the
// bare tiles two to a row; a paused line while monitoring is off. Redraws whenever the monitor
// publishes. Main thread only.
class SystemOverview : public QWidget {
    Q_OBJECT
public:
    SystemOverview(SystemMonitor& monitor, bool compact, QWidget* parent = nullptr);

    TileGrid* grid() const { return m_grid; }
    QLabel* pausedLabel() const { return m_paused; }

private:
    void sync();

    SystemMonitor& m_monitor;
    bool m_compact;
    QVBoxLayout* m_column;
    TileGrid* m_grid = nullptr;
    QLabel* m_paused;
};

} // namespace tallyvane
