#pragma once

#include <QPushButton>

namespace tallyvane {

// A condition of the good-time search as a capsule that switches it: filled with the accent
// colour, a checkmark before white text while on; a faint secondary capsule with the primary
// text while off.
class CriterionChip : public QPushButton {
    Q_OBJECT
public:
    explicit CriterionChip(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The checkmark's side: about the height of a caption-2 capital.
    double markSide() const;
};

} // namespace tallyvane
