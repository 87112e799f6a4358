#pragma once

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/TestSupport/ChannelDistance.h"
#include "Tallyvane/TestSupport/PixelShots.h"

// Whether a widget draws its text in a given text style and tone, read from its pixels against a
// plain label of the same text drawn in that style.
namespace tallyvane::StyledInk {

struct Ink {
    QRect bounds; // device pixels
    QColor strongest; // the drawn pixel farthest from the window colour
};

// What `widget` draws at `ratio` device pixels per point over the window colour.
inline Ink of(QWidget& widget, double ratio, const QString& shotName = {})
{
    const QColor ground = QApplication::palette().color(QPalette::Window);
    QImage image(widget.size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(ground);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    if (!shotName.isEmpty())
        keepPixelShot(image, shotName);
    Ink ink;
    int farthest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            const int distance = channelDistance(seen, ground);
            if (distance <= 60)
                continue;
            ink.bounds |= QRect(x, y, 1, 1);
            if (distance > farthest) {
                farthest = distance;
                ink.strongest = seen;
            }
        }
    return ink;
}

// What a label of `text` in `style` and `tone`, as large as `size`, draws.
inline Ink ofLabel(const QString& text, TextStyle style, Tone tone, QSize size, double ratio)
{
    std::unique_ptr<QLabel> label(TextStyles::styledLabel(text.toStdString(), style, tone, nullptr));
    label->resize(size);
    return of(*label, ratio);
}

// Expects `drawn` to be the text of `styled` as that draws it: as wide and as high within a device
// pixel, in the same colour.
inline void expectSameInk(const Ink& drawn, const Ink& styled, double ratio)
{
    ASSERT_TRUE(drawn.bounds.isValid());
    EXPECT_NEAR(drawn.bounds.width(), styled.bounds.width(), ratio) << "drawn " << drawn.bounds.width() << " px wide";
    EXPECT_NEAR(drawn.bounds.height(), styled.bounds.height(), ratio);
    EXPECT_LE(channelDistance(drawn.strongest, styled.strongest), 6)
        << drawn.strongest.name().toStdString() << " for " << styled.strongest.name().toStdString();
}

} // namespace tallyvane::StyledInk
