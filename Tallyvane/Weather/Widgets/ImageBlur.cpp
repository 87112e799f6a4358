/*
 * Smooths an image by running a sliding average over its rows and then its columns, three times
 * over. Each pass overwrites the pixels in place, so a line is first copied to a scratch buffer
 * that the passes share and that gives the unaveraged values. Colours are averaged premultiplied,
 * which keeps transparent pixels from tinting their neighbours.
 */
#include "Tallyvane/Weather/Widgets/ImageBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tallyvane::ImageBlur {

namespace {

// One box pass over `count` pixels `stride` apart; the edges repeat the outermost pixel.
void boxPass(QRgb* line, int count, int stride, int radius, std::vector<QRgb>& scratch)
{
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[i * stride];
    const auto at = [&](int i) { return scratch[std::size_t(std::clamp(i, 0, count - 1))]; };
    std::array<int, 4> sum {};
    const auto add = [&](QRgb pixel, int sign) {
        sum[0] += sign * qAlpha(pixel);
        sum[1] += sign * qRed(pixel);
        sum[2] += sign * qGreen(pixel);
        sum[3] += sign * qBlue(pixel);
    };
    for (int i = -radius; i <= radius; ++i)
        add(at(i), 1);
    const int width = 2 * radius + 1;
    for (int i = 0; i < count; ++i) {
        line[i * stride] = qRgba(sum[1] / width, sum[2] / width, sum[3] / width, sum[0] / width);
        // The window slides by one pixel instead of being summed anew, so the cost does not grow
        // with the radius. With radius 1, going from pixel 5 to 6 drops pixel 4 and adds pixel 7.
        add(at(i - radius), -1);
        add(at(i + radius + 1), 1);
    }
}

} // namespace

void blur(QImage& image, qreal radius)
{
    // Three box passes of width w have the variance of a Gaussian with sigma² = (w² − 1) / 4.
    const int box = int(std::lround(radius / 2));
    // A radius of 0.9 halves to 0.45 and rounds to 0, so nothing happens; 1 halves to 0.5 and
    // rounds to 1, a window of three pixels. Past this check a line has at least one pixel, which
    // the clamp in `boxPass` needs.
    if (box < 1 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    std::vector<QRgb> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(reinterpret_cast<QRgb*>(image.scanLine(y)), width, 1, box, scratch);
        auto* first = reinterpret_cast<QRgb*>(image.bits());
        // The step from one row to the next comes from the bytes per line, not the width, so it
        // stays right where rows are padded.
        const int stride = int(image.bytesPerLine() / int(sizeof(QRgb)));
        for (int x = 0; x < width; ++x)
            boxPass(first + x, height, stride, box, scratch);
    }
}

} // namespace tallyvane::ImageBlur
