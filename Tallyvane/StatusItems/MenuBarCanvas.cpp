#include "Tallyvane/StatusItems/MenuBarCanvas.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Tallyvane/StatusItems/RecentAnswers.h"

namespace tallyvane::MenuBarCanvas {

namespace {

// Each stacked line takes at most this share of the slot's height; none is smaller, in points.
constexpr double kStackedLineShare = 0.42;
constexpr double kStackedSmallestFont = 6;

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

std::optional<QFont> searchFittedFont(const QString& text, double largest, double smallest, double width)
{
    const auto inkWidth
        = [&](double size) { return metrics(systemFont(size, QFont::DemiBold)).tightBoundingRect(text).width(); };
    const double widest = inkWidth(largest);
    if (widest <= width)
        return systemFont(largest, QFont::DemiBold);
    // Ink grows about in step with the size, so the search starts from the size the largest
    // one's width points to.
    for (double size = std::floor(largest * width / widest * 2) / 2; size >= smallest; size -= 0.5)
        if (inkWidth(size) <= width)
            return systemFont(size, QFont::DemiBold);
    return std::nullopt;
}

std::optional<QFont> fittedFont(const QString& text, double largest, double smallest, double width)
{
    // Each search shapes the text at several sizes; a face is drawn again whenever its figure
    // changes, and a figure mostly comes back to a text it had. Keyed by the font the search
    // starts from, so a change of the application's font searches again. Main thread only.
    struct Key {
        QString text;
        double smallest;
        double width;
        QFont start;
        bool operator==(const Key&) const = default;
    };
    static RecentAnswers<Key, std::optional<QFont>, 32> kept;
    return kept.answer(Key { text, smallest, width, systemFont(largest, QFont::DemiBold) },
        [&] { return searchFittedFont(text, largest, smallest, width); });
}

double stackedFontSize(double slotHeight)
{
    return std::max(kStackedSmallestFont, std::floor(slotHeight * kStackedLineShare * 2) / 2);
}

std::pair<QString, QFont> fittedLine(std::initializer_list<QString> texts, double largest, double width)
{
    for (const auto& text : texts)
        if (auto font = fittedFont(text, largest, kStackedSmallestFont, width))
            return { text, *font };
    return { *std::prev(texts.end()), systemFont(kStackedSmallestFont, QFont::DemiBold) };
}

void drawCentred(QPainter& painter, const QRectF& area, const QString& text, const QFont& font, const QColor& colour)
{
    const QRectF ink = metrics(font).tightBoundingRect(text);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(area.center() - ink.center(), text);
}

} // namespace tallyvane::MenuBarCanvas
