#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Tallyvane/Kit/AreaFill.h"

namespace tallyvane {
namespace {

// A jagged line over 150 x 120 points: taller than one strip at 2x, with steep and flat parts.
std::vector<QPointF> jaggedLine()
{
    std::vector<QPointF> points;
    for (int i = 0; i <= 60; ++i)
        points.emplace_back(3.5 + i * 2.4, 8.0 + 100.0 * std::abs(std::sin(i * 0.7)) * (i % 7 == 0 ? 0.1 : 1.0));
    return points;
}

struct Canvas {
    QImage image;
    // Alpha summed over the canvas; the pixels whose alpha differs from another's by more than 8, and
    // the largest difference.
    double alpha() const
    {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    }
    int differing(const Canvas& other) const
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += std::abs(qAlpha(image.pixel(x, y)) - qAlpha(other.image.pixel(x, y))) > 8;
        return count;
    }
    int largestDifference(const Canvas& other) const
    {
        int largest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                largest = std::max(largest, std::abs(qAlpha(image.pixel(x, y)) - qAlpha(other.image.pixel(x, y))));
        return largest;
    }
};

// Qt's own fill of the same area: a polygon closed along the base.
void qtsFill(QPainter& painter, const std::vector<QPointF>& points, double base, const QColor& colour, bool antialiased)
{
    QPolygonF area { QPointF(points.front().x(), base) };
    area.append(QList<QPointF>(points.begin(), points.end()));
    area << QPointF(points.back().x(), base);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(area);
}

template <typename Paint> Canvas canvas(qreal ratio, QPointF offset, Paint paint)
{
    QImage image(QSize(160, 130) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(offset);
    paint(painter);
    return { image };
}

TEST(AreaFill, CoversWhatQtsOwnFillOfTheAreaCovers)
{
    const auto points = jaggedLine();
    const QColor colour(20, 90, 200, 120);
    // Below the line, and above it (a chart drawn downwards from its base).
    for (const double base : { 118.0, 2.0 })
        for (const qreal ratio : { 1.0, 2.0, 1.5 })
            for (const bool antialiased : { true, false })
                for (const QPointF offset : { QPointF(0, 0), QPointF(2.5, 1) }) {
                    SCOPED_TRACE(testing::Message() << "base " << base << " ratio " << ratio << " antialiased "
                                                    << antialiased << " offset " << offset.x());
                    const auto ours = canvas(ratio, offset,
                        [&](QPainter& painter) { fillAreaUnder(painter, points, base, colour, antialiased); });
                    const auto qts = canvas(
                        ratio, offset, [&](QPainter& painter) { qtsFill(painter, points, base, colour, antialiased); });
                    ASSERT_GT(qts.alpha(), 0);
                    EXPECT_NEAR(ours.alpha() / qts.alpha(), 1.0, 0.02);
                    // Only pixels on the line's edge may differ: a few per device column (a shifted or
                    // scaled area differs along every edge), antialiased by part of the colour.
                    EXPECT_LE(ours.differing(qts), int(6 * 150 * ratio));
                    if (antialiased) {
                        EXPECT_LE(ours.largestDifference(qts), colour.alpha() / 2);
                    }
                    // A pixel well inside, halfway between the line and the base, keeps the colour.
                    const QPoint inside(
                        (QPointF(points[30].x(), (points[30].y() + base) / 2) + offset).toPoint() * ratio);
                    EXPECT_EQ(ours.image.pixel(inside), qts.image.pixel(inside));
                }
}

TEST(AreaFill, NothingForTooFewPointsOrAClearColour)
{
    const auto empty = [](std::vector<QPointF> points, QColor colour) {
        return canvas(2, {}, [&](QPainter& painter) { fillAreaUnder(painter, points, 100, colour, true); }).alpha();
    };
    EXPECT_EQ(empty({ { 10, 10 } }, Qt::red), 0);
    EXPECT_EQ(empty(jaggedLine(), Qt::transparent), 0);
    EXPECT_GT(empty(jaggedLine(), Qt::red), 0);
}

TEST(AreaFill, ARotatedPainterFallsBackToQtsFill)
{
    const auto points = jaggedLine();
    const auto rotated = [&](auto paint) {
        return canvas(1, {}, [&](QPainter& painter) {
            painter.translate(80, 65);
            painter.rotate(10);
            painter.translate(-80, -65);
            paint(painter);
        });
    };
    const auto ours = rotated([&](QPainter& painter) { fillAreaUnder(painter, points, 118, Qt::blue, true); });
    const auto qts = rotated([&](QPainter& painter) { qtsFill(painter, points, 118, Qt::blue, true); });
    // Qt's path fill and polygon fill may round an edge pixel apart.
    EXPECT_LE(ours.differing(qts), 10);
    EXPECT_NEAR(ours.alpha() / qts.alpha(), 1.0, 0.002);
}

} // namespace
} // namespace tallyvane
