/*
 * Fills the region between a rising polyline and a level base by working out the pixels itself. It
 * finds the bounding box in device pixels, writes each column's coverage into a premultiplied
 * image, then draws that image pixel for pixel in strips. Transforms other than an even, positive
 * scale with an offset go to fillPath, which has QPainter fill the same outline.
 */
#include "Tallyvane/Kit/AreaFill.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace tallyvane {

namespace {

// Under 96 spans per batch: one span per device row of a strip.
constexpr int kStripRows = 64;

void fillPath(QPainter& painter, std::span<const QPointF> points, double base, const QColor& colour, bool antialiased)
{
    QPainterPath area;
    area.moveTo(points.front().x(), base);
    for (const auto& point : points)
        area.lineTo(point);
    area.lineTo(points.back().x(), base);
    area.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.fillPath(area, colour);
    painter.restore();
}

} // namespace

void fillAreaUnder(
    QPainter& painter, std::span<const QPointF> points, double base, const QColor& colour, bool antialiased)
{
    // lineAt reads the points on both sides of a segment, so at least two are needed.
    if (points.size() < 2 || colour.alpha() == 0)
        return;
    const QTransform transform = painter.deviceTransform();
    const double ratio = transform.m11();
    // QTransform's types rise from translation through scale to rotation and beyond, so "greater
    // than TxScale" catches the rest. Unequal axes are turned away too, since one ratio serves for
    // both x and y.
    if (transform.type() > QTransform::TxScale || ratio <= 0 || std::abs(transform.m22() - ratio) > 1e-9) {
        fillPath(painter, points, base, colour, antialiased);
        return;
    }
    // The device pixels the area covers, with the painter's offset kept to whole device pixels.
    const auto [lowestPoint, highestPoint] = std::minmax_element(
        points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    const double dx = transform.dx();
    const double dy = transform.dy();
    // Edges are rounded outwards so that partly covered pixels are kept: at ratio 2 with no
    // offset, x from 10.3 to 20.2 gives columns 20 up to 41.
    const int left = int(std::floor(points.front().x() * ratio + dx));
    const int right = int(std::ceil(points.back().x() * ratio + dx));
    const int first = int(std::floor(std::min(lowestPoint->y(), base) * ratio + dy));
    const int last = int(std::ceil(std::max(highestPoint->y(), base) * ratio + dy));
    if (right <= left || last <= first)
        return;
    QImage image(right - left, last - first, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRgb full = qPremultiply(colour.rgba());
    auto* rows = reinterpret_cast<QRgb*>(image.bits());
    // The row step in pixels, not bytes, because rows is indexed by QRgb.
    const auto stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    const double baseRow = base * ratio + dy - first;
    // Shared by all calls of lineAt and only ever moved forward, so the whole fill walks the
    // points once. Asking for a smaller x later would read the wrong segment.
    std::size_t segment = 1;
    // The line's height at `x` (points, rising from call to call), in device rows of the image.
    const auto lineAt = [&](double x) {
        while (segment + 1 < points.size() && points[segment].x() < x)
            ++segment;
        const QPointF& a = points[segment - 1];
        const QPointF& b = points[segment];
        // Two points at the same x would divide by zero; the later one is used instead.
        const double t = b.x() > a.x() ? (x - a.x()) / (b.x() - a.x()) : 1.0;
        return (a.y() + t * (b.y() - a.y())) * ratio + dy - first;
    };
    // Coverage is scaled to 256ths: 0.5 becomes 128, and a channel of 200 becomes 100. All four
    // channels shrink alike, as premultiplied colour requires.
    const auto put = [&](int row, int column, double coverage) {
        const int weight = int(std::lround(std::clamp(coverage, 0.0, 1.0) * 256));
        if (weight > 0)
            rows[row * stride + column] = weight >= 256 ? full
                                                        : qRgba(qRed(full) * weight >> 8, qGreen(full) * weight >> 8,
                                                            qBlue(full) * weight >> 8, qAlpha(full) * weight >> 8);
    };
    // Antialiased, each column is sampled at four places across it: a steep line covers the
    // pixels it passes by the share of the samples between it and the base.
    constexpr std::array<double, 4> kSamples { 0.125, 0.375, 0.625, 0.875 };
    for (int column = 0; column < image.width(); ++column) {
        if (!antialiased) {
            const double centre = (double(left + column) + 0.5 - dx) / ratio;
            if (centre < points.front().x() || centre > points.back().x())
                continue;
            const double y = lineAt(centre);
            // A row is filled when its centre lies in the span: from 2.3 to 5.5 gives rows 2, 3
            // and 4.
            const int end = std::min(image.height(), int(std::ceil(std::max(y, baseRow) - 0.5)));
            for (int row = std::max(0, int(std::ceil(std::min(y, baseRow) - 0.5))); row < end; ++row)
                rows[row * stride + column] = full;
            continue;
        }
        // Each sample's span between the line and the base; outside the line's run, none.
        std::array<std::pair<double, double>, 4> spans {};
        double from = baseRow;
        double to = baseRow;
        for (std::size_t i = 0; i < kSamples.size(); ++i) {
            const double x = (double(left + column) + kSamples[i] - dx) / ratio;
            // A sample beyond the ends gets an empty span, so the first and last columns fade by
            // the share of samples inside.
            const double y = x < points.front().x() || x > points.back().x() ? baseRow : lineAt(x);
            spans[i] = std::minmax(y, baseRow);
            from = std::min(from, spans[i].first);
            to = std::max(to, spans[i].second);
        }
        const int lastRow = std::min(image.height(), int(std::ceil(to)));
        for (int row = std::max(0, int(std::floor(from))); row < lastRow; ++row) {
            // If two samples cover half of this row and two cover all of it, the sum is 3 and the
            // coverage 0.75.
            double covered = 0;
            for (const auto& [top, bottom] : spans)
                covered += std::max(0.0, std::min(double(row + 1), bottom) - std::max(top, double(row)));
            put(row, column, covered / double(kSamples.size()));
        }
    }
    // Painted in device pixels, in strips.
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Resetting drops the painter's own transform, but a device pixel ratio can remain. It is
    // divided out below so that image pixels meet device pixels: column 20 at scale 2 is drawn at
    // 10.
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    // The last strip takes what is left: 150 rows are drawn as 64, 64 and 22.
    for (int strip = 0; strip < image.height(); strip += kStripRows) {
        const int height = std::min(kStripRows, image.height() - strip);
        const QRectF target(
            (left - device.dx()) / scale, (first + strip - device.dy()) / scale, image.width() / scale, height / scale);
        painter.drawImage(target, image, QRectF(0, strip, image.width(), height));
    }
    painter.restore();
}

} // namespace tallyvane
