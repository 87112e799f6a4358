#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace tallyvane {

// Turns a press, moves and a release into the size deltas of one resize drag: each move reports
// the distance since the previous report, so the deltas of a drag add up to its translation. A
// drag starts once the pointer is 1 point or more from the press.
class ResizeDragTracker {
public:
    static constexpr double kMinimumDistance = 1;

    void press(QPointF position);
    // The delta to report for the pointer at `position`; none before the drag started.
    std::optional<QSizeF> move(QPointF position);
    void release();

    bool dragging() const { return m_dragging; }
    QSizeF lastTranslation() const { return m_lastTranslation; }

private:
    std::optional<QPointF> m_pressed;
    bool m_dragging = false;
    QSizeF m_lastTranslation { 0, 0 };
};

} // namespace tallyvane
