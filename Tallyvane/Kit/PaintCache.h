#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <initializer_list>
#include <vector>

class QPainter;

namespace tallyvane {

// A widget's unchanging drawing (a rounded fill, a frame) kept as an image at the resolution it
// is painted at, so a redraw blends one image instead of rasterising antialiased shapes again.
// The image is drawn anew when the size, the resolution or the key (the colours and measures the
// drawing depends on) changes. Where the image could not land pixel for pixel (a rotation or a
// fractional device position), the drawing is painted directly. Main thread only.
class PaintCache {
public:
    using Draw = std::function<void(QPainter&)>;

    // Paints `draw`'s picture of a `size` area at the painter's origin.
    void paint(QPainter& painter, QSize size, std::initializer_list<quint64> key, const Draw& draw);
    // How often the picture was drawn anew (for tests).
    int renders() const { return m_renders; }

private:
    QImage m_image;
    QSize m_size;
    qreal m_ratio = 0;
    std::vector<quint64> m_key;
    int m_renders = 0;
};

} // namespace tallyvane
