#pragma once

#include <QObject>

#include <functional>

namespace tallyvane {

class ChartView;

// Pressing or dragging on a chart chooses the exact data x under the pointer (not the nearest
// reading), as the plots' selection does; where the page's readings follow the pointer, moving
// over the plot chooses as well, and leaving keeps the last choice.
class ChartPointerSelection : public QObject {
    Q_OBJECT
public:
    enum class Follow { pressed, pointer };

    ChartPointerSelection(ChartView* chart, std::function<void(double)> onSelect, Follow follow = Follow::pressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChartView* m_chart;
    std::function<void(double)> m_onSelect;
    Follow m_follow;
};

} // namespace tallyvane
