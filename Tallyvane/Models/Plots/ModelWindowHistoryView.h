#pragma once

#include <QWidget>

#include "Tallyvane/Models/Plots/ModelWindowHistoryPlot.h"

class QVBoxLayout;

namespace tallyvane {

class ChartView;
class ReadingTimeInspector;

// One per-limit chart with its legend, inspector, inspection lines and note. The inspected moment
// is the chart's own state: written by the pointer and the inspector, lost with the chart.
class ModelWindowHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit ModelWindowHistoryView(ModelWindowHistoryPlot plot, QWidget* parent = nullptr);

    const ModelWindowHistoryPlot& plot() const { return m_plot; }
    ChartView* chart() const { return m_chart; }
    ReadingTimeInspector* inspector() const { return m_inspector; }
    void inspect(Date moment);

private:
    void refresh();

    ModelWindowHistoryPlot m_plot;
    ChartView* m_chart = nullptr;
    ReadingTimeInspector* m_inspector = nullptr;
    QWidget* m_lines = nullptr;
};

} // namespace tallyvane
