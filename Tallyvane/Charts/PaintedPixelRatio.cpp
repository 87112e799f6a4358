/*
 * Asks the paint engine for its device first and the painter second, so the painter must already
 * be active.
 */
#include "Tallyvane/Charts/PaintedPixelRatio.h"

#include <QPaintEngine>
#include <QPainter>

namespace tallyvane {

double paintedPixelRatio(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* target = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return target->devicePixelRatioF();
}

} // namespace tallyvane
