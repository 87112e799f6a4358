#include "Tallyvane/Charts/WheelGuardedSlider.h"

#include <QWheelEvent>

namespace tallyvane {

WheelGuardedSlider::WheelGuardedSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    // Not Qt::WheelFocus: the wheel itself must not take the focus and then move the value.
    setFocusPolicy(Qt::StrongFocus);
}

void WheelGuardedSlider::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

} // namespace tallyvane
