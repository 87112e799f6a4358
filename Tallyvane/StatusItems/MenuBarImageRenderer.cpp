/*
 * Turns the entry text into a picture, either a wide strip or a stacked face for a square slot.
 * For the strip, geometry() parses the text and works out positions without painting; image() then
 * parses the same text again and paints at those positions, so the widths and steps in the two
 * must be changed together. squareImage() does its own layout and shares the parser and
 * valueColour() with the strip. Lengths are in points, and the pixel ratio is only handed on to
 * the canvas, the logos and the symbols.
 */
#include "Tallyvane/StatusItems/MenuBarImageRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/UsageStatusColor.h"

namespace tallyvane {

namespace MenuBarImageRenderer {

namespace {

using MenuBarEntryText::Provider;

QFont mainFont(double pt)
{
    return MenuBarCanvas::systemFont(pt, QFont::Medium);
}

QFont badgeFont(double pt)
{
    // Three points below the main text but not under 8: 12 gives 9, while 10 gives 8 rather than
    // 7.
    return MenuBarCanvas::systemFont(std::max(pt - 3, 8.0), QFont::DemiBold);
}

double ceilWidth(const QFontMetricsF& metrics, const std::string& text)
{
    // Rounding up keeps a text from taking less room than its advance: 20.3 counts as 21.
    // geometry() and image() both step by this width.
    return std::ceil(metrics.horizontalAdvance(QString::fromStdString(text)));
}

// Our own marks for the providers, drawn as filled shapes in a unit square; they are tinted to the
// label colour when drawn, like every symbol in the menu bar.
QPainterPath logoPath(Provider provider)
{
    QPainterPath path;
    // Petals and rays overlap their neighbours; the odd-even rule would leave holes where two of
    // them cross.
    path.setFillRule(Qt::WindingFill);
    switch (provider) {
    case Provider::codex: {
        // A ring of six rounded petals.
        for (int i = 0; i < 6; ++i) {
            // Petals sit 60 degrees apart, their centres 0.22 from the middle. With a radius of
            // 0.2 they reach 0.42 out, so the mark stays inside the unit square.
            const double angle = i * std::numbers::pi / 3;
            path.addEllipse(QPointF(0.5 + 0.22 * std::cos(angle), 0.5 + 0.22 * std::sin(angle)), 0.2, 0.2);
        }
        QPainterPath hole;
        hole.addEllipse(QPointF(0.5, 0.5), 0.12, 0.12);
        return path.subtracted(hole);
    }
    case Provider::claude:
        // A burst of twelve rays.
        for (int i = 0; i < 12; ++i) {
            QPainterPath ray;
            ray.addRoundedRect(QRectF(0.46, 0.02, 0.08, 0.48), 0.04, 0.04);
            // Qt applies the last call first: the square's centre moves to the origin, the ray
            // turns there, then it moves back. The ray ends at the centre, so every copy meets
            // there.
            QTransform turn;
            turn.translate(0.5, 0.5);
            turn.rotate(i * 30.0);
            turn.translate(-0.5, -0.5);
            path.addPath(turn.map(ray));
        }
        return path;
    case Provider::gemini:
        // A four-pointed star with concave sides.
        path.moveTo(0.5, 0);
        // The control point of each side is the centre, which pulls the curve inwards between two
        // tips.
        path.quadTo(0.5, 0.5, 1, 0.5);
        path.quadTo(0.5, 0.5, 0.5, 1);
        path.quadTo(0.5, 0.5, 0, 0.5);
        path.quadTo(0.5, 0.5, 0.5, 0);
        return path;
    case Provider::muse:
        path.addRoundedRect(QRectF(0.05, 0.05, 0.9, 0.9), 0.25, 0.25);
        QPainterPath letter;
        letter.moveTo(0.25, 0.75);
        letter.lineTo(0.25, 0.25);
        letter.lineTo(0.5, 0.55);
        letter.lineTo(0.75, 0.25);
        letter.lineTo(0.75, 0.75);
        // The letter is an open line with no area to subtract, so it is first widened into an
        // outline 0.12 thick. The cut stays transparent when the mark is tinted.
        QPainterPathStroker stroker;
        stroker.setWidth(0.12);
        return path.subtracted(stroker.createStroke(letter));
    }
    return path;
}

// The colour of a part's value. An allowance is coloured by its use: an entry without a figure has
// no use to show and takes the unknown status's colour (a tone of the ink), red only while its provider itself warns (an
// incident); the "!" a missing reading brings would otherwise leave the face red for good.
QColor valueColour(const MenuBarEntryText::MenuBarPart& part, const Options& options)
{
    static const std::string missingFigure = "\u2014";
    if (part.value == missingFigure) {
        // The enum value is the index into the flags, so Provider and ProviderWarnings must keep
        // the same order. A badged part ignores its provider's flag, as in parse().
        const bool providerWarns = part.provider && !part.badge && options.warnings[std::size_t(*part.provider)];
        return providerWarns ? systemColor(SystemColor::red) : usageStatusMenuBarColor(UsageStatus::unknown, options.foreground);
    }
    return part.warning ? systemColor(SystemColor::red) : options.foreground;
}

} // namespace

QSizeF logoSize(MenuBarFontSize size)
{
    // geometry() repeats this sum for the logos it places; change both together.
    const double side = pointSize(size) + 2;
    return { side, side };
}

std::optional<QImage> logo(Provider provider, double side, qreal pixelRatio)
{
    // Written as a negation so that NaN is refused along with zero and negative sides.
    if (!(side > 0))
        return std::nullopt;
    QImage image = MenuBarCanvas::make(QSizeF(side, side), pixelRatio);
    // The outlines are built once; the image is drawn afresh for every update.
    static const std::array<QPainterPath, 4> outlines { logoPath(Provider::codex), logoPath(Provider::claude),
        logoPath(Provider::gemini), logoPath(Provider::muse) };
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side, side);
    // The array above must follow the order of Provider, because the enum value picks the outline.
    // Black is only a placeholder colour that image() replaces.
    painter.fillPath(outlines[std::size_t(provider)], Qt::black);
    return image;
}

Geometry geometry(std::string_view text, const Options& options)
{
    const double pt = pointSize(options.fontSize);
    const auto metrics = MenuBarCanvas::metrics(mainFont(pt));
    const auto badgeMetrics = MenuBarCanvas::metrics(badgeFont(pt));
    const auto parts = MenuBarEntryText::parse(text, options.warnings);
    const double side = pt + 2;
    const double gap = parts.size() >= 2 ? 10 : 0;

    Geometry g;
    g.height = std::max(std::ceil(metrics.ascent() + metrics.descent() + 2), 18.0);
    // One x runs from left to right through the whole layout. At 12 points with a status symbol,
    // the first part starts at 17; its 14-point logo and the 3-point space put an unbadged value
    // at 34.
    double x = options.iconMode == MenuBarIconMode::statusIcon ? pt + 5 : 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
        if (i > 0)
            x += gap;
        g.partStarts.push_back(x);
        // A part without a provider has no logo to draw and uses its letters even in the icon
        // style.
        if (options.labelStyle == MenuBarLabelStyle::icons && part.provider) {
            g.logoSides.push_back(side);
            x += side + 3;
            if (part.badge)
                x += ceilWidth(badgeMetrics, *part.badge) + 2;
        } else {
            // The zero keeps logoSides in step with partStarts and tells image() to draw the
            // label.
            g.logoSides.push_back(0);
            x += ceilWidth(metrics, part.label) + 3;
        }
        x += ceilWidth(metrics, part.value);
    }
    if (parts.empty())
        x += ceilWidth(metrics, std::string(text));
    g.width = std::ceil(x);
    // The text origin is stated from the bottom edge (with the descender counted negative); the
    // line's box bottom lies there, so the baseline is one descent above it.
    const double origin = std::floor((g.height - metrics.ascent() - metrics.descent()) / 2 + metrics.descent() - 1);
    // With ascent 11, descent 3 and height 18, the origin is floor(2 + 3 - 1) = 4, and the
    // baseline lies 18 - 4 - 3 = 11 below the top.
    g.textBaseline = g.height - origin - metrics.descent();
    return g;
}

QImage image(std::string_view text, const Options& options, qreal pixelRatio)
{
    const Geometry g = geometry(text, options);
    const double pt = pointSize(options.fontSize);
    const QFont font = mainFont(pt);
    const auto metrics = MenuBarCanvas::metrics(font);
    const QFont badge = badgeFont(pt);
    const auto badgeMetrics = MenuBarCanvas::metrics(badge);

    // Empty text without a status symbol measures 0, so the width is held at one point or more.
    QImage result = MenuBarCanvas::make(QSizeF(std::max(g.width, 1.0), g.height), pixelRatio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    double x = 0;
    if (options.iconMode == MenuBarIconMode::statusIcon) {
        const QImage symbol = Symbols::tinted(
            symbolName(options.status), QSizeF(pt, pt), pixelRatio, usageStatusMenuBarColor(options.status, options.foreground));
        if (!symbol.isNull())
            painter.drawImage(QRectF(0, (g.height - pt) / 2, pt, pt), symbol);
        // The room is skipped even when the symbol is null, because geometry() has reserved it
        // either way.
        x = pt + 5;
    }
    const auto drawText = [&](double at, const std::string& value, const QFont& with, const QColor& color) {
        painter.setFont(with);
        painter.setPen(color);
        painter.drawText(QPointF(at, g.textBaseline), QString::fromStdString(value));
    };
    // Same text and same warnings as in geometry(), so index i means the same part in partStarts
    // and logoSides.
    const auto parts = MenuBarEntryText::parse(text, options.warnings);
    if (parts.empty()) {
        drawText(x, std::string(text), font, options.foreground);
        return result;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
        x = g.partStarts[i];
        const double side = g.logoSides[i];
        const auto mark = side > 0 && part.provider ? logo(*part.provider, side, pixelRatio) : std::nullopt;
        if (mark) {
            // Counted from the bottom edge, so the extra 1.5 raises the gemini mark. With height
            // 18 and side 14, the other marks have their top at 2 and this one at 0.5.
            const double fromBottom
                = std::round((g.height - side) / 2) + (part.provider == MenuBarEntryText::Provider::gemini ? 1.5 : 0);
            // Our marks are black shapes: source-in gives them the label colour.
            QImage tinted = *mark;
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(0, 0, side, side), options.foreground);
            // Painting on the copy has to be finished before the copy is drawn into the result.
            tint.end();
            painter.drawImage(QRectF(x, g.height - fromBottom - side, side, side), tinted);
            x += side + 3;
            if (part.badge) {
                // The badge moves one point towards the logo, but the step after it stays whole,
                // so the value still starts where geometry() counted it.
                drawText(x - 1, *part.badge, badge, options.foreground);
                x += ceilWidth(badgeMetrics, *part.badge) + 2;
            }
        } else {
            drawText(x, part.label, font, options.foreground);
            x += ceilWidth(metrics, part.label) + 3;
        }
        drawText(x, part.value, font, valueColour(part, options));
    }
    return result;
}

QImage squareImage(std::string_view text, const Options& options, QSizeF slot, qreal pixelRatio)
{
    QImage result = MenuBarCanvas::make(slot, pixelRatio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    auto parts = MenuBarEntryText::parse(text, options.warnings);
    if (parts.empty()) {
        // A 22-point slot gives floor(19.8) = 19, centred with 1.5 points on each side.
        const double side = std::floor(std::min(slot.width(), slot.height()) * 0.9);
        const QImage symbol = Symbols::tinted(
            symbolName(options.status), QSizeF(side, side), pixelRatio, usageStatusMenuBarColor(options.status, options.foreground));
        if (!symbol.isNull())
            painter.drawImage(QRectF((slot.width() - side) / 2, (slot.height() - side) / 2, side, side), symbol);
        return result;
    }
    const QColor red = systemColor(SystemColor::red);
    // Must come before the cut to two, or a warning in third place would be lost. The test is the
    // drawn colour, not the warning flag, so a dash that warns only through its own "!" is not
    // moved up. Being stable, it keeps the text's order within both groups.
    std::stable_partition(
        parts.begin(), parts.end(), [&](const auto& part) { return valueColour(part, options) == red; });
    parts.resize(std::min<std::size_t>(parts.size(), 2));
    // At least one part is left here, so the division is sound: a 22-point slot gives one line of
    // 22 or two of 11.
    const double lineHeight = slot.height() / double(parts.size());
    const double largest = MenuBarCanvas::stackedFontSize(slot.height());
    double top = 0;
    for (const auto& part : parts) {
        const auto value = QString::fromStdString(part.value);
        // The longer wording is offered first, then the value alone. Two points of the slot's
        // width are kept free.
        const auto [line, font] = MenuBarCanvas::fittedLine(
            { QString::fromStdString(part.label) + " " + value, value }, largest, slot.width() - 2);
        MenuBarCanvas::drawCentred(
            painter, QRectF(0, top, slot.width(), lineHeight), line, font, valueColour(part, options));
        top += lineHeight;
    }
    return result;
}

} // namespace MenuBarImageRenderer
} // namespace tallyvane
