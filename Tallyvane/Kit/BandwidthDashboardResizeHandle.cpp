/*
 * A small square grip that turns a left-button drag into size changes for a callback. A press
 * gives the tracker its starting point, each move with the button held asks it for a delta, and
 * the release ends the drag.
 */
#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/ResizeGripMark.h"
#include "Tallyvane/Kit/RoundedPanel.h"

namespace tallyvane {

BandwidthDashboardResizeHandle::BandwidthDashboardResizeHandle(
    std::function<void(QSizeF)> onResizeDrag, QWidget* parent)
    : QWidget(parent)
    , m_onResizeDrag(std::move(onResizeDrag))
{
    setFixedSize(kSide, kSide);
    setMouseTracking(true);
    setToolTip(QStringLiteral("Drag to resize"));
}

void BandwidthDashboardResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(secondaryAt(0.85f), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(ResizeGripMark::path(QRectF(0, 0, kSide, kSide)));
}

void BandwidthDashboardResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global positions are used because the handle may itself move as the resize goes on, which
    // would shift local coordinates under the pointer.
    m_tracker.press(event->globalPosition());
    event->accept();
}

void BandwidthDashboardResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    // The tracker may have no delta to give and the callback may be empty; the move is accepted
    // either way.
    if (const auto delta = m_tracker.move(event->globalPosition()); delta && m_onResizeDrag)
        m_onResizeDrag(*delta);
    event->accept();
}

void BandwidthDashboardResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_tracker.release();
    event->accept();
}

} // namespace tallyvane
