#pragma once

#include <QObject>

#include <functional>

namespace tallyvane {

class ChartView;

// Pressing or dragging on a chart chooses the exact data x under the pointer (not the nearest
// reading), as the plots' selection does.
class ChartPointerSelection : public QObject {
    Q_OBJECT
public:
    ChartPointerSelection(ChartView* chart, std::function<void(double)> onSelect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChartView* m_chart;
    std::function<void(double)> m_onSelect;
};

} // namespace tallyvane
