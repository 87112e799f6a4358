#include "Tallyvane/StatusItems/PanelFaceColours.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace tallyvane {

PanelFaceColours panelFaceColours(DesktopColourScheme::Scheme scheme, const QPalette& palette)
{
    using Scheme = DesktopColourScheme::Scheme;
    if (scheme == Scheme::none && palette.color(QPalette::Window).lightnessF() < 0.5)
        scheme = Scheme::dark;
    switch (scheme) {
    case Scheme::dark:
        return { QColor(Qt::white), QColor() };
    case Scheme::light:
        return { QColor(Qt::black), QColor() };
    case Scheme::none:
        break;
    }
    return { QColor(Qt::white), QColor(Qt::black) };
}

QImage withHalo(const QImage& face, const QColor& halo)
{
    const QImage ink = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = ink.width();
    const int height = ink.height();
    QImage result(ink.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(face.devicePixelRatio());
    result.setDotsPerMeterX(face.dotsPerMeterX());
    result.setDotsPerMeterY(face.dotsPerMeterY());
    // The ring: each pixel takes the strongest ink of its eight neighbours and itself.
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int strongest = 0;
            for (int row = std::max(0, y - 1); row <= std::min(height - 1, y + 1); ++row) {
                const auto* in = reinterpret_cast<const QRgb*>(ink.constScanLine(row));
                for (int column = std::max(0, x - 1); column <= std::min(width - 1, x + 1); ++column)
                    strongest = std::max(strongest, qAlpha(in[column]));
            }
            const int alpha = strongest * halo.alpha() / 255;
            out[x] = qRgba(halo.red() * alpha / 255, halo.green() * alpha / 255, halo.blue() * alpha / 255, alpha);
        }
    }
    QPainter painter(&result);
    painter.drawImage(QPointF(0, 0), ink);
    return result;
}

} // namespace tallyvane
