#pragma once

#include <QColor>
#include <QLabel>

namespace tallyvane {

// A one-line label on a capsule: outlined one pixel wide inside its edge, filled, or both (each
// only once its colour is set); the text keeps the label's own palette colour.
class OutlinedBadge : public QLabel {
    Q_OBJECT
public:
    explicit OutlinedBadge(QWidget* parent = nullptr);
    void setOutline(const QColor& outline);
    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_outline;
    QColor m_fill;
};

} // namespace tallyvane
