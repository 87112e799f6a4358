#pragma once

#include <QWidget>

#include <functional>

#include "Tallyvane/Models/Plots/ModelConsumptionPlot.h"

class QLabel;

namespace tallyvane {

class ChartView;
class ReadingTimeInspector;

// The consumption plot with its inspector and caption. The pointer and the inspector write the
// selection into the plot and hand it to the owner through `onSelection`.
class ModelConsumptionPlotView : public QWidget {
    Q_OBJECT
public:
    using OnSelection = std::function<void(std::optional<Date> selection, std::optional<double> elapsedSelection)>;

    explicit ModelConsumptionPlotView(
        ModelConsumptionPlot plot, OnSelection onSelection = {}, QWidget* parent = nullptr);

    const ModelConsumptionPlot& plot() const { return m_plot; }
    ChartView* chart() const { return m_chart; }
    ReadingTimeInspector* inspector() const { return m_inspector; }
    // Another plot of the same form (both empty, or both drawn and aligned alike), shown in place.
    void setPlot(ModelConsumptionPlot plot);

private:
    void refresh();
    // The aligned legend's colour and the inspector's times and selection.
    void showInspection();
    void changed();

    ModelConsumptionPlot m_plot;
    OnSelection m_onSelection;
    ChartView* m_chart = nullptr;
    ReadingTimeInspector* m_inspector = nullptr;
    QLabel* m_latestCycle = nullptr; // the aligned legend's entry in the provider's colour
};

} // namespace tallyvane
