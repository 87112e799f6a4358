#pragma once

#include <QWidget>

#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/System/Analysis/AnalysisTexts.h"

class QLabel;

namespace tallyvane {

class AnalysisMetric;
class AnalysisSection;
class GaugeHistory;
class SystemMonitor;
class TileGrid;

// The Wi-Fi link page: the current link figures of the monitor and the signal, noise and rate
// history of a period. Samples nothing; redraws whenever the monitor publishes. Main thread only.
class WiFiAnalysisView : public QWidget {
    Q_OBJECT
public:
    WiFiAnalysisView(SystemMonitor& monitor, Date start, Date end, QWidget* parent = nullptr);

    // The charted period [start, end).
    void setPeriod(Date start, Date end);
    void setTimeStyle(AnalysisTexts::TimeStyle style);

    AnalysisSection* linkCard() const { return m_linkCard; }
    const std::vector<AnalysisMetric*>& tiles() const { return m_tiles; }
    TileGrid* tileGrid() const { return m_grid; }
    QLabel* channelValue() const { return m_channel; }
    QLabel* observedLabel() const { return m_observed; }
    QLabel* noLinkLabel() const { return m_noLink; }
    GaugeHistory* signalHistory() const { return m_signal; }
    GaugeHistory* rateHistory() const { return m_rate; }

private:
    void sync();

    SystemMonitor& m_monitor;
    AnalysisTexts::TimeStyle m_style;
    AnalysisSection* m_linkCard;
    QWidget* m_figures;
    TileGrid* m_grid;
    std::vector<AnalysisMetric*> m_tiles;
    QLabel* m_channel;
    QLabel* m_observed;
    QLabel* m_noLink;
    GaugeHistory* m_signal;
    GaugeHistory* m_rate;
};

} // namespace tallyvane
