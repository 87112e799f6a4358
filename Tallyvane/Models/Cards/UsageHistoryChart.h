#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "ModelsCore/HistoryGraphData.h"
#include "Tallyvane/Models/HistoryRange.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/UsageHistoryChartLayout.h"

namespace tallyvane {

// The usage history drawn on one canvas: grid, per-provider step lines (dashed across gaps) with
// optional shaded areas, a marker on each latest point, value and time labels, and the inspection
// rule. It reports the pointer's place along the plot while the pointer moves over it and nothing
// once it leaves.
class UsageHistoryChart : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        HistoryGraphData graphData;
        HistoryRange range = HistoryRange::week;
        bool shadeArea = true;
        Date now {};
        std::optional<double> inspection;
    };

    explicit UsageHistoryChart(ModelTimeFormat format = {}, QWidget* parent = nullptr);
    void setInputs(Inputs inputs);
    void setInspection(std::optional<double> inspection);
    void setOnInspect(std::function<void(std::optional<double>)> onInspect) { m_onInspect = std::move(onInspect); }
    // The layout of the chart at its current size.
    UsageHistoryChartLayout layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ModelTimeFormat m_format;
    Inputs m_inputs;
    std::function<void(std::optional<double>)> m_onInspect;
};

} // namespace tallyvane
