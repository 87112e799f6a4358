#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

namespace tallyvane {

// A one-line label on a capsule: outlined one pixel wide inside its edge, filled, or both (each
// only once its colour is given); the text keeps the label's own palette colour. The colours are
// asked for at every paint, so a colour of the palette follows a switch between light and dark.
class OutlinedBadge : public QLabel {
    Q_OBJECT
public:
    using Colour = std::function<QColor()>;

    explicit OutlinedBadge(QWidget* parent = nullptr);
    void setOutline(Colour outline);
    void setFill(Colour fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Colour m_outline;
    Colour m_fill;
};

} // namespace tallyvane
