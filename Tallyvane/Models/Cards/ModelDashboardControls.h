#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <functional>

namespace tallyvane {

class MenuSegments;

// "Allowance" and a Used/Available switch; choosing writes through `onChange`.
class AllowanceDisplayControl : public QWidget {
    Q_OBJECT
public:
    AllowanceDisplayControl(bool showsAvailable, std::function<void(bool)> onChange, QWidget* parent = nullptr);
    MenuSegments* segments() const { return m_segments; }

private:
    MenuSegments* m_segments;
};

// The grip's two diagonal strokes in a rectangle.
std::array<QLineF, 2> resizeGripStrokes(const QRectF& bounds);

// A 20-point grip that reports each step of a drag as the change since the last step, so the
// steps add up to the drag's whole translation; a new drag starts from zero.
class ModelDashboardResizeHandle : public QWidget {
    Q_OBJECT
public:
    explicit ModelDashboardResizeHandle(std::function<void(QSizeF)> onResizeDrag, QWidget* parent = nullptr);

    // The drag's translation from where it began; reported once it has moved 1 point.
    void dragMoved(QPointF translation);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(QSizeF)> m_onResizeDrag;
    QPointF m_pressedAt;
    QPointF m_lastTranslation;
    bool m_dragging = false;
};

} // namespace tallyvane
