#pragma once

#include <QColor>
#include <QLabel>

namespace tallyvane {

// A one-line label outlined by a capsule stroked one pixel wide inside its edge; the text keeps
// the label's own palette colour.
class OutlinedBadge : public QLabel {
    Q_OBJECT
public:
    explicit OutlinedBadge(QWidget* parent = nullptr);
    QColor outline() const { return m_outline; }
    void setOutline(const QColor& outline);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_outline;
};

} // namespace tallyvane
