#pragma once

#include <QScrollBar>

#include <array>
#include <vector>

#include "Tallyvane/Kit/PaintCache.h"

namespace tallyvane {

// A scroll bar that keeps its picture while what it shows (range, position, state, palette) stays
// the same: a tall bar's gradients cost far more to rasterise than one kept image to blend. Under
// the pointer or while held, where the style marks the part hovered or pressed, it paints as any
// scroll bar does. It keeps two pictures, so a page going back and forth between two heights (two
// workspaces) finds each bar drawn. Main thread only.
class KeptScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit KeptScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    // How often a picture was drawn anew (for tests).
    int renders() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Picture {
        std::vector<quint64> key;
        PaintCache cache;
    };
    std::array<Picture, 2> m_pictures;
    std::size_t m_older = 0; // the picture a new key replaces
    bool m_held = false;
};

} // namespace tallyvane
