#pragma once

#include <QSlider>

namespace tallyvane {

// A slider the mouse wheel moves only while it has the keyboard focus. Pages scroll, and a wheel
// turned over a slider on the way down would otherwise change the reading instead of the page;
// an unfocused slider passes the wheel on to its scrolling parent. A click or Tab focuses it.
class WheelGuardedSlider : public QSlider {
    Q_OBJECT
public:
    explicit WheelGuardedSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace tallyvane
