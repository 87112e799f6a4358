#pragma once

#include <QImage>

namespace tallyvane::ImageBlur {

// Blurs a premultiplied ARGB image in place with three box passes each way, close to a Gaussian
// of the given radius in device pixels; a radius below one pixel leaves the image as it is.
void blur(QImage& image, qreal radius);

} // namespace tallyvane::ImageBlur
