#include "Tallyvane/Models/Cards/ModelDashboardControls.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Cards/CardText.h"

namespace tallyvane {

AllowanceDisplayControl::AllowanceDisplayControl(
    bool showsAvailable, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent)
    , m_segments(new MenuSegments(
          { { "used", "Used" }, { "available", "Available" } }, showsAvailable ? "available" : "used",
          [onChange = std::move(onChange)](const std::string& value) {
              if (onChange)
                  onChange(value == "available");
          },
          155))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(CardText::label("Allowance", TextStyle::caption, Tone::secondary));
    row->addStretch(1);
    m_segments->setAccessibleName(QStringLiteral("Percentage display"));
    row->addWidget(m_segments);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::array<QLineF, 2> resizeGripStrokes(const QRectF& bounds)
{
    const double w = bounds.width();
    const double h = bounds.height();
    return { QLineF(bounds.left() + 0.34 * w, bounds.bottom() - 0.2 * h, bounds.right() - 0.2 * w,
                 bounds.top() + 0.34 * h),
        QLineF(bounds.left() + 0.6 * w, bounds.bottom() - 0.2 * h, bounds.right() - 0.2 * w, bounds.top() + 0.6 * h) };
}

ModelDashboardResizeHandle::ModelDashboardResizeHandle(std::function<void(QSizeF)> onResizeDrag, QWidget* parent)
    : QWidget(parent)
    , m_onResizeDrag(std::move(onResizeDrag))
{
    setFixedSize(20, 20);
    setToolTip(QStringLiteral("Drag to resize"));
    setCursor(Qt::SizeFDiagCursor);
}

void ModelDashboardResizeHandle::dragMoved(QPointF translation)
{
    if (!m_dragging) {
        if (std::hypot(translation.x(), translation.y()) < 1)
            return;
        m_dragging = true;
    }
    const QPointF delta = translation - m_lastTranslation;
    m_lastTranslation = translation;
    if (m_onResizeDrag)
        m_onResizeDrag(QSizeF(delta.x(), delta.y()));
}

void ModelDashboardResizeHandle::dragEnded()
{
    m_dragging = false;
    m_lastTranslation = {};
}

void ModelDashboardResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(secondaryAt(0.85f), 1.5, Qt::SolidLine, Qt::RoundCap));
    for (const auto& stroke : resizeGripStrokes(QRectF(rect())))
        painter.drawLine(stroke);
}

void ModelDashboardResizeHandle::mousePressEvent(QMouseEvent* event)
{
    m_pressedAt = event->globalPosition();
    dragEnded();
}

void ModelDashboardResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        dragMoved(event->globalPosition() - m_pressedAt);
}

void ModelDashboardResizeHandle::mouseReleaseEvent(QMouseEvent*)
{
    dragEnded();
}

} // namespace tallyvane
