#include "Tallyvane/StatusItems/MenuBarCanvas.h"

#include <QApplication>

#include <cmath>

namespace tallyvane::MenuBarCanvas {

namespace {

constexpr double kPointsPerMetre = 72 / 0.0254;

const QImage& metricsDevice()
{
    static const QImage device = make(QSizeF(1, 1), 1);
    return device;
}

} // namespace

QImage make(QSizeF size, qreal pixelRatio)
{
    QImage image(std::max(1, int(std::ceil(size.width() * pixelRatio))),
        std::max(1, int(std::ceil(size.height() * pixelRatio))), QImage::Format_ARGB32_Premultiplied);
    // The painter already scales by the pixel ratio: a resolution scaled by it too would draw text
    // twice as large as the metrics measure it.
    image.setDotsPerMeterX(int(std::lround(kPointsPerMetre)));
    image.setDotsPerMeterY(int(std::lround(kPointsPerMetre)));
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

QFontMetricsF metrics(const QFont& font)
{
    return QFontMetricsF(font, &metricsDevice());
}

QFont systemFont(qreal points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace tallyvane::MenuBarCanvas
