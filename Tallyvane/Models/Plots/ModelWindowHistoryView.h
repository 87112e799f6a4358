#pragma once

#include <QWidget>

#include <vector>

#include "Tallyvane/Models/Plots/ModelWindowHistoryPlot.h"

class QLabel;

namespace tallyvane {

class ChartView;
class ReadingTimeInspector;

// One per-limit chart with its legend, inspector, inspection lines and note. The inspected moment
// is the chart's own state: written by the pointer and the inspector, lost with the chart. Each
// limit has one inspection line, made with the chart and shown while a reading is near the moment.
class ModelWindowHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit ModelWindowHistoryView(ModelWindowHistoryPlot plot, QWidget* parent = nullptr);

    const ModelWindowHistoryPlot& plot() const { return m_plot; }
    ChartView* chart() const { return m_chart; }
    ReadingTimeInspector* inspector() const { return m_inspector; }
    void inspect(Date moment);
    // Takes a new plot of the same limits, keeping the inspected moment; false (nothing changed)
    // when its limits differ or it gains or loses all its points, which need a new view.
    bool setPlot(ModelWindowHistoryPlot plot);
    // The inspection lines, one per limit in the plot's order, hidden where no reading is near.
    const std::vector<QLabel*>& inspectionLines() const { return m_lineLabels; }

private:
    void refresh();

    ModelWindowHistoryPlot m_plot;
    ChartView* m_chart = nullptr;
    ReadingTimeInspector* m_inspector = nullptr;
    QWidget* m_lines = nullptr;
    std::vector<QLabel*> m_lineLabels;
};

} // namespace tallyvane
