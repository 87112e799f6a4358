#include "Tallyvane/StatusItems/PanelFaceColours.h"

#include <QPainter>

#include <algorithm>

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
    // Drawn pixel for pixel; the ratio is set on the result.
    QImage ink = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ink.setDevicePixelRatio(1);
    const QRect bounds = inkBounds(ink);
    if (bounds.isEmpty())
        return face;
    QImage result(ink.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    const QRectF area = QRectF(bounds.adjusted(-1, -1, 1, 1)).intersected(QRectF(result.rect()));
    const qreal radius = std::min(area.width(), area.height()) / 5;
    painter.drawRoundedRect(area, radius, radius);
    painter.drawImage(QPointF(0, 0), ink);
    painter.end();
    result.setDevicePixelRatio(face.devicePixelRatio());
    result.setDotsPerMeterX(face.dotsPerMeterX());
    result.setDotsPerMeterY(face.dotsPerMeterY());
    return result;
}

} // namespace tallyvane
