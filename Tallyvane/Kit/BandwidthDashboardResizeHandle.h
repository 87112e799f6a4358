#pragma once

#include <QSizeF>
#include <QWidget>

#include <functional>

#include "Tallyvane/Kit/ResizeDragTracker.h"

namespace tallyvane {

// The 20 × 20 grip in a dashboard's bottom-trailing corner. Dragging anywhere in it reports each
// movement's width and height delta to `onResizeDrag`; the owner decides what to resize. The
// pointer is followed in screen coordinates, so a grip that moves with the window it resizes
// still reports the pointer's own movement. The bandwidth, weather and models dashboards all carry
// this one grip. Main thread only.
class BandwidthDashboardResizeHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 20;

    explicit BandwidthDashboardResizeHandle(std::function<void(QSizeF)> onResizeDrag, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { kSide, kSide }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(QSizeF)> m_onResizeDrag;
    ResizeDragTracker m_tracker;
};

} // namespace tallyvane
