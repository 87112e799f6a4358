/*
 * Composes a drawing in an off-screen layer of device pixels and puts it on the painter in one go.
 * Each element is drawn alone on a transparent image, its coverage is widened by the gap and
 * erased from the layer, and then the element itself is laid on top. The erasing touches just the
 * layer, so the painter's earlier content shows through the gaps.
 */
#include "Tallyvane/Weather/Widgets/KnockoutLayers.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tallyvane::KnockoutLayers {

namespace {

QImage transparentLayer(QSize size)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

// The coverage of `image` grown by `radius` pixels every way: for each pixel the largest alpha
// within a disc around it.
std::vector<int> grownCoverage(const QImage& image, int radius)
{
    const int width = image.width();
    const int height = image.height();
    std::vector<int> grown(std::size_t(width * height), 0);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = qAlpha(row[x]);
            if (alpha == 0)
                continue;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int ny = y + dy;
                    const int nx = x + dx;
                    // The extra `radius` in the limit rounds the disc outwards. Radius 1 allows up
                    // to 2, so the diagonal neighbours count; radius 2 allows up to 6, so (2, 1)
                    // is in and (2, 2) is out.
                    if (dx * dx + dy * dy > radius * radius + radius || ny < 0 || ny >= height || nx < 0 || nx >= width)
                        continue;
                    int& at = grown[std::size_t(ny * width + nx)];
                    at = std::max(at, alpha);
                }
        }
    }
    return grown;
}

// Clears `layer` where `coverage` lies, in proportion to it.
void cut(QImage& layer, const std::vector<int>& coverage)
{
    for (int y = 0; y < layer.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            // Colour channels shrink together with alpha because the pixels are premultiplied. A
            // coverage of 255 clears the pixel, and 0 leaves it unchanged.
            const int keep = 255 - coverage[std::size_t(y * layer.width() + x)];
            const QRgb pixel = row[x];
            row[x] = qRgba(qRed(pixel) * keep / 255, qGreen(pixel) * keep / 255, qBlue(pixel) * keep / 255,
                qAlpha(pixel) * keep / 255);
        }
    }
}

} // namespace

void paint(QPainter& painter, const QRectF& area, qreal gap, const std::vector<Element>& elements)
{
    // The layers are drawn in device pixels, aligned with the painter's, so the result lands
    // without resampling.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform toDevice = painter.transform() * QTransform::fromScale(ratio, ratio);
    const QRect pixels = toDevice.mapRect(area).toAlignedRect();
    if (pixels.isEmpty() || elements.empty())
        return;
    const QTransform toLayer = toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top());
    // The root of the determinant is the mean scale of the transform: at twice the size a gap of
    // 1.4 becomes 2.8 and rounds to 3 pixels.
    const int radius = std::max(1, int(std::lround(gap * std::sqrt(std::abs(toDevice.determinant())))));

    QImage layer = transparentLayer(pixels.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        QImage drawn = transparentLayer(pixels.size());
        {
            // This painter's scope ends before the image's pixels are read for the coverage.
            QPainter element(&drawn);
            element.setRenderHints(painter.renderHints());
            element.setTransform(toLayer);
            elements[i](element);
        }
        if (i > 0)
            cut(layer, grownCoverage(drawn, radius));
        QPainter(&layer).drawImage(0, 0, drawn);
    }
    layer.setDevicePixelRatio(ratio);
    painter.save();
    painter.resetTransform();
    // With the transform reset, positions count in device-independent units, so the pixel offset
    // is divided by the ratio.
    painter.drawImage(QPointF(pixels.topLeft()) / ratio, layer);
    painter.restore();
}

} // namespace tallyvane::KnockoutLayers
