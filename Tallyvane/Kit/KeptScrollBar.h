#pragma once

#include <QScrollBar>

#include "Tallyvane/Kit/PaintCache.h"

namespace tallyvane {

// A scroll bar that keeps its picture while what it shows (range, position, state, palette) stays
// the same: a tall bar's gradients cost far more to rasterise than one kept image to blend. Under
// the pointer or while held, where the style marks the part hovered or pressed, it paints as any
// scroll bar does. Main thread only.
class KeptScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit KeptScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    // How often the picture was drawn anew (for tests).
    int renders() const { return m_cache.renders(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PaintCache m_cache;
    bool m_held = false;
};

} // namespace tallyvane
