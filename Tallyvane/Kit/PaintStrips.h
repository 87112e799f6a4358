#pragma once

#include <QRect>

#include <functional>

class QPainter;

namespace tallyvane {

// Qt's raster engine hands every batch of 96 or more spans of a fill, a line or an image draw to
// its thread pool and waits for it: a panel, a hairline or an image that tall or wide costs the
// main thread a context switch per batch and wakes the pool's threads for microseconds of work.
// `paint` is called once per horizontal strip of `area` (the painter's logical coordinates), with
// the painter clipped to the strip, each strip few enough device rows that its spans stay under
// that batch. The pixels written are the same as one unclipped paint's.
void paintInStrips(QPainter& painter, const QRect& area, const std::function<void()>& paint);

} // namespace tallyvane
