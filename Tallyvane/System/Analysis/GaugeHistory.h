#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "MeterCore/Clock.h"
#include "Tallyvane/System/Analysis/AnalysisTexts.h"
#include "Tallyvane/System/Analysis/GaugeHistoryContent.h"

class QLabel;
class QVBoxLayout;

namespace tallyvane {

class AnalysisSection;
class ChartView;
class ReadingTimeInspector;
class SystemMonitor;

// The gauge history card: the keys of the monitor's archive over a window, one line per key
// broken at gaps, and in the interactive form an inspection cursor with the readings at the chosen
// time. Stores nothing but the inspected time; redraws whenever the monitor publishes. Main thread.
class GaugeHistory : public QWidget {
    Q_OBJECT
public:
    GaugeHistory(SystemMonitor& monitor, GaugeHistorySpec spec, const Clock& clock = Clock::system(),
        AnalysisTexts::TimeStyle style = {}, QWidget* parent = nullptr);

    const GaugeHistorySpec& spec() const { return m_spec; }
    // Moves the window (the pages' period) and redraws.
    void setWindow(std::optional<Date> from, std::optional<Date> to);
    void setTimeStyle(AnalysisTexts::TimeStyle style);
    // The moment inspected: set by the chart's selection or the inspector; none clears it.
    void setInspection(std::optional<Date> inspection);
    std::optional<Date> inspection() const { return m_inspection; }
    const std::vector<GaugePlot>& points() const { return m_points; }

    AnalysisSection* card() const { return m_card; }
    ChartView* chart() const { return m_chart; }
    ReadingTimeInspector* inspector() const { return m_inspector; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* inspectionLabel() const { return m_inspectionDate; }
    // The read-out rows as shown: label and value text.
    std::vector<std::pair<QString, QString>> readoutRows() const;

    // Recomputes the points from the archive and redraws.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ReadoutRow {
        QWidget* row;
        QLabel* label;
        QLabel* value;
    };

    void redraw();
    void showReadout(const std::vector<GaugePlot>& readout);

    SystemMonitor& m_monitor;
    GaugeHistorySpec m_spec;
    const Clock& m_clock;
    AnalysisTexts::TimeStyle m_style;
    std::optional<Date> m_inspection;
    std::vector<GaugePlot> m_points;
    AnalysisSection* m_card;
    QVBoxLayout* m_column;
    QLabel* m_empty;
    ChartView* m_chart;
    ReadingTimeInspector* m_inspector = nullptr;
    QLabel* m_inspectionDate = nullptr;
    std::vector<ReadoutRow> m_rows;
};

} // namespace tallyvane
