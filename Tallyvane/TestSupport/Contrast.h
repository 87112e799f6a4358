#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {

// The strongest contrast any pixel of a drawing reaches against its background: small text is
// antialiased, so its strokes' cores are where its colour shows whole.
inline double strongestInkContrast(const QImage& image, const QColor& background)
{
    const double ground = relativeLuminance(background);
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, contrastRatio(relativeLuminance(image.pixelColor(x, y)), ground));
    return strongest;
}

// A palette whose window and fields are dark and whose text, on the window and on buttons, is
// light, its links a light blue: the dark appearance as a desktop theme gives it.
inline QPalette darkened(QPalette palette)
{
    palette.setColor(QPalette::Window, QColor(40, 40, 43));
    palette.setColor(QPalette::Base, QColor(30, 30, 32));
    palette.setColor(QPalette::Button, QColor(52, 52, 56));
    palette.setColor(QPalette::Link, QColor(64, 156, 255));
    for (const auto role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        palette.setColor(role, QColor(235, 235, 240));
    return palette;
}

// The colour most pixels of a drawing have: the ground a few strokes of text stand on.
inline QColor commonestColour(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return counts.empty()
        ? QColor()
        : QColor::fromRgba(std::ranges::max_element(counts, {}, &std::pair<const QRgb, int>::second)->first);
}

// How well a widget's text reads where it is drawn: its part of its window's picture, measured
// against the ground most of that part shows. The window is drawn at twice its size, so the
// strokes of small text cover whole pixels and show their own colour rather than a blend.
inline double inkContrastInWindow(const QWidget& widget)
{
    QWidget* window = widget.window();
    QImage drawn(window->size() * 2, QImage::Format_ARGB32);
    drawn.setDevicePixelRatio(2);
    drawn.fill(window->palette().color(QPalette::Window));
    window->render(&drawn);
    keepPixelShot(drawn,
        QStringLiteral("%1-%2-%3")
            .arg(window->metaObject()->className())
            .arg(window->palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light")
            .arg(widget.objectName().isEmpty() ? QStringLiteral("text") : widget.objectName()));
    const QRect area(widget.mapTo(window, QPoint(0, 0)) * 2, widget.size() * 2);
    QImage part = drawn.copy(area);
    part.setDevicePixelRatio(1);
    return strongestInkContrast(part, commonestColour(part));
}

// The texts `root` shows (labels without a picture, enabled buttons) that read under `least` where
// they are drawn in `drawn`, a picture of `root` at twice its size: each against the ground most of
// its part shows. One line each, naming the widget's class and text; empty when every text reads.
inline std::string unreadableTexts(QWidget& root, const QImage& drawn, double least = 4.5)
{
    std::ostringstream lines;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isEnabled())
            text = button->text();
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(&root) || widget->visibleRegion().isEmpty())
            continue;
        const QRect shown = widget->visibleRegion().boundingRect().translated(widget->mapTo(&root, QPoint(0, 0)));
        QImage part = drawn.copy(QRect(shown.topLeft() * 2, shown.size() * 2));
        part.setDevicePixelRatio(1);
        const double contrast = strongestInkContrast(part, commonestColour(part));
        if (contrast < least)
            lines << "  " << widget->metaObject()->className() << " \"" << text.left(50).toStdString()
                  << "\": " << contrast << "\n";
    }
    return lines.str();
}

} // namespace tallyvane
