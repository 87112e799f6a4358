#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include "Tallyvane/Kit/PaintCache.h"
#include "Tallyvane/Kit/tests/ImageDifference.h"

namespace tallyvane {
namespace {

// An antialiased rounded fill of `colour` over a 30 x 20 area.
void roundedFill(QPainter& painter, QColor colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 30, 20), 7, 7);
    painter.fillPath(shape, colour);
}

// A canvas of `ratio` on an opaque ground, painted with `paint` at `offset` (points).
template <typename Paint> QImage canvas(qreal ratio, QPointF offset, Paint paint)
{
    QImage image(QSize(40, 30) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(250, 240, 230));
    QPainter painter(&image);
    painter.translate(offset);
    paint(painter);
    return image;
}

TEST(PaintCacheTest, KeptImageLooksLikeTheDirectDrawingAndIsRedrawnOnlyWhenItsInputsChange)
{
    PaintCache cache;
    QColor colour(20, 90, 200, 60);
    const auto cached = [&](qreal ratio, QPointF offset) {
        return canvas(ratio, offset, [&](QPainter& painter) {
            cache.paint(painter, QSize(30, 20), { colour.rgba64() }, [&](QPainter& p) { roundedFill(p, colour); });
        });
    };
    const auto direct = [&](qreal ratio, QPointF offset) {
        return canvas(ratio, offset, [&](QPainter& painter) { roundedFill(painter, colour); });
    };

    const auto first = cached(2, { 5, 5 });
    EXPECT_EQ(cache.renders(), 1);
    // Blending the kept image rounds once more than drawing directly: one step at most.
    EXPECT_LE(largestChannelDifference(first, direct(2, { 5, 5 })), 1);
    EXPECT_NE(first.pixel(40, 30), QColor(250, 240, 230).rgb()) << "the fill is visible";
    EXPECT_EQ(cached(2, { 6, 3 }), canvas(2, { 6, 3 }, [&](QPainter& painter) {
        cache.paint(painter, QSize(30, 20), { colour.rgba64() }, [](QPainter&) { FAIL() << "kept image"; });
    }));
    EXPECT_EQ(cache.renders(), 1);

    struct Change {
        const char* what;
        qreal ratio;
        QColor colour;
    };
    for (const auto& change : { Change { "ratio", 1, colour }, Change { "colour", 1, QColor(200, 30, 30, 90) } }) {
        colour = change.colour;
        const int before = cache.renders();
        EXPECT_LE(largestChannelDifference(cached(change.ratio, { 2, 2 }), direct(change.ratio, { 2, 2 })), 1)
            << change.what;
        EXPECT_EQ(cache.renders(), before + 1) << change.what;
    }

    // Half a device pixel off the grid the image would be resampled: drawn directly instead.
    const int before = cache.renders();
    EXPECT_EQ(cached(1, { 2.5, 2 }), direct(1, { 2.5, 2 }));
    EXPECT_EQ(cache.renders(), before);
}

} // namespace
} // namespace tallyvane
