#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

#include "ModelsCore/UsageRecords.h"

namespace tallyvane {

// The colour of a provider family in the dashboard's tiles, lines and legend.
QColor providerKindColor(ProviderKind kind);
// The bundled logo of a provider family, or null where it could not be read.
const QImage* logoImage(ProviderKind kind);
// The logo drawn as a template: its shape in one colour, `side` points square.
QPixmap templateLogo(const QImage& logo, int side, const QColor& color, qreal pixelRatio);

} // namespace tallyvane
