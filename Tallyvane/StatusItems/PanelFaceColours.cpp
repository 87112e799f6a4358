#include "Tallyvane/StatusItems/PanelFaceColours.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tallyvane {

namespace {

// Enough for light ink, and its secondary tone, to read on the plate over a light panel where
// anti-aliasing greys a thin stroke's edges; little enough to leave the panel showing through.
constexpr int kPlateAlpha = 170;

// The rectangle of all pixels with ink, in device pixels; empty without any.
QRect inkBounds(const QImage& image)
{
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The largest corner radius up to `largest` at which the rounded `area` still covers the ring of one
// pixel around every ink pixel whole: a face that fills its slot has ink in the plate's corners,
// where a full rounding would cut into it. A little is kept in hand for the rounding's smoothing.
qreal clearingRadius(const QImage& ink, const QRectF& area, qreal largest)
{
    constexpr qreal kSmoothing = 0.5;
    qreal radius = largest;
    for (int y = 0; y < ink.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        for (int x = 0; x < ink.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            // The ring's outer corner nearest each of the area's corners, measured from that corner's
            // two edges. A point a and b in from them lies in a rounding of radius r up to
            // a + b + sqrt(2ab).
            const qreal left = x - 1 - area.left();
            const qreal right = area.right() - (x + 2);
            const qreal top = y - 1 - area.top();
            const qreal bottom = area.bottom() - (y + 2);
            for (const qreal a : { left, right })
                for (const qreal b : { top, bottom })
                    radius = std::min(radius, std::max(0.0, a + b + std::sqrt(std::max(0.0, 2 * a * b)) - kSmoothing));
        }
    }
    return radius;
}

// The image with one transparent device pixel added on every side.
QImage padded(const QImage& image)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(1);
    QImage result(pixels.size() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter(&result).drawImage(QPoint(1, 1), pixels);
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    return result;
}

// The face over its plate, from its pixels in the premultiplied format and the bounds of their ink.
QImage platedFace(const QImage& face, QImage ink, const QRect& bounds, const QColor& plate)
{
    if (bounds.isEmpty())
        return face;
    // Drawn pixel for pixel; the ratio is set on the result.
    ink.setDevicePixelRatio(1);
    QImage result(ink.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    const QRectF area = QRectF(bounds.adjusted(-1, -1, 1, 1)).intersected(QRectF(result.rect()));
    const qreal radius = clearingRadius(ink, area, std::min(area.width(), area.height()) / 5);
    painter.drawRoundedRect(area, radius, radius);
    painter.drawImage(QPointF(0, 0), ink);
    painter.end();
    result.setDevicePixelRatio(face.devicePixelRatio());
    result.setDotsPerMeterX(face.dotsPerMeterX());
    result.setDotsPerMeterY(face.dotsPerMeterY());
    return result;
}

} // namespace

PanelFaceColours panelFaceColours(DesktopColourScheme::Scheme scheme)
{
    QColor plate = scheme == DesktopColourScheme::Scheme::light ? QColor(Qt::white) : QColor(Qt::black);
    plate.setAlpha(kPlateAlpha);
    const QColor ink = scheme == DesktopColourScheme::Scheme::light ? QColor(Qt::black) : QColor(Qt::white);
    return { ink, plate };
}

QImage onPlate(const QImage& face, const QColor& plate)
{
    const QImage ink = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return platedFace(face, ink, inkBounds(ink), plate);
}

StatusItemFace shownFace(const StatusItem& item, const StatusItemContext& context)
{
    StatusItemFace face = item.render(context);
    if (!context.plate.isValid() || face.image.isNull())
        return face;
    QImage pixels = face.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRect ink = inkBounds(pixels);
    if (!ink.isEmpty() && !pixels.rect().adjusted(1, 1, -1, -1).contains(ink)) {
        // Two device pixels less, a hair more so that rounding the slot up to whole pixels gives them.
        StatusItemContext inset = context;
        const qreal less = (2 + 1e-6) / context.pixelRatio;
        inset.slot = context.slot - QSizeF(less, less);
        face.image = padded(item.render(inset).image);
        pixels = face.image;
        ink = inkBounds(pixels);
    }
    face.image = platedFace(face.image, pixels, ink, context.plate);
    return face;
}

} // namespace tallyvane
