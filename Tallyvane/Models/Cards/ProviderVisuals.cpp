/*
 * Gives each provider kind its colour and logo, and turns a logo into a pixmap of one colour. A
 * caller gets the image from logoImage, checks it for null, and passes it by reference to
 * templateLogo.
 */
#include "Tallyvane/Models/Cards/ProviderVisuals.h"

#include <QPainter>

#include <cmath>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Models/Widgets/ProviderLogoAssets.h"

namespace tallyvane {

QColor providerKindColor(ProviderKind kind)
{
    switch (kind) {
    case ProviderKind::codex:
        return QColor::fromRgbF(0.35f, 0.66f, 0.43f);
    case ProviderKind::claude:
        return QColor::fromRgbF(0.78f, 0.48f, 0.28f);
    case ProviderKind::gemini:
        return systemColor(SystemColor::blue);
    case ProviderKind::muse:
        break;
    }
    // Reached by muse, which breaks out of the switch, and by a value outside the enum.
    return systemColor(SystemColor::cyan);
}

const QImage* logoImage(ProviderKind kind)
{
    switch (kind) {
    case ProviderKind::codex:
        return providerLogo(ModelKind::codex());
    case ProviderKind::claude:
        return providerLogo(ModelKind::claude());
    case ProviderKind::gemini:
        return providerLogo(ModelKind::gemini());
    case ProviderKind::muse:
        return museLogo();
    }
    return nullptr;
}

QPixmap templateLogo(const QImage& logo, int side, const QColor& color, qreal pixelRatio)
{
    // Rounded up so the pixmap covers the whole side: 18 points at a ratio of 1.25 make 22.5, so
    // 23 pixels.
    const int pixels = static_cast<int>(std::ceil(side * pixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, pixels, pixels), logo);
    // Only the logo's coverage is kept; its own colours give way to the text colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    // Set after painting, since a painter scales its coordinates by the image's ratio and the
    // rectangles above are in pixels.
    image.setDevicePixelRatio(pixelRatio);
    return QPixmap::fromImage(image);
}

} // namespace tallyvane
