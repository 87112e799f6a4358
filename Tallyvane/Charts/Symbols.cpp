/*
 * Supplies named symbols as icons or as images in a given colour, from a table of built-in SVG
 * drawings and, where a row names one, the desktop theme's icon. A built-in drawing is looked up,
 * completed to an SVG document, rendered in black and white and then recoloured pixel by pixel.
 * icon prefers the theme and leaves its colours alone, tinted uses the built-in drawing only, and
 * themedTinted fills the theme's shape with the colour and falls back to tinted. An unknown name
 * gives an empty icon or a null image.
 */
#include "Tallyvane/Charts/Symbols.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace tallyvane::Symbols {

namespace {

// One row of the table. The drawing is needed even where a theme name is given, since the running
// theme may lack that icon.
struct Symbol {
    std::string_view name;
    const char* themeName; // freedesktop icon name, or nullptr where themes have no fitting icon
    // A shape ending in " S/>" is an outline: the S is a placeholder for kStroke, filled in by
    // svgDocument. A shape without it gets SVG's default black fill unless it states its own.
    const char* svgBody; // our own 24 x 24 drawing, black on transparent
};

// Stroked outlines share one style; filled shapes say so themselves.
constexpr const char* kStroke
    = R"(fill="none" stroke="black" stroke-width="2" stroke-linecap="round" stroke-linejoin="round")";

// Sized by its entries, so a symbol added in two places at once cannot leave an empty slot.
constexpr auto kSymbols = std::to_array<Symbol>({
    { "gauge.with.dots.needle.bottom.50percent", nullptr,
        R"(<path d="M3 17a9 9 0 1 1 18 0" S/><path d="M12 17V8" S/><circle cx="12" cy="17" r="2"/>)" },
    { "gauge.with.dots.needle.50percent", nullptr,
        R"(<path d="M3 17a9 9 0 1 1 18 0" S/><path d="M12 17V8" S/><circle cx="12" cy="17" r="2"/>)" },
    { "gauge.with.dots.needle.67percent", nullptr,
        R"(<path d="M3 17a9 9 0 1 1 18 0" S/><path d="M12 17l5-6" S/><circle cx="12" cy="17" r="2"/>)" },
    { "gauge.with.dots.needle.100percent", nullptr,
        R"(<path d="M3 17a9 9 0 1 1 18 0" S/><path d="M12 17h7" S/><circle cx="12" cy="17" r="2"/>)" },
    { "gauge", nullptr, R"(<path d="M3 17a9 9 0 1 1 18 0" S/><path d="M12 17l4-5" S/>)" },
    { "exclamationmark.triangle.fill", "dialog-warning",
        R"(<path d="M12 2L1 21h22z"/><path d="M12 9v5M12 17.5v.5" stroke="white" stroke-width="2"/>)" },
    { "questionmark.circle", "dialog-question",
        R"(<circle cx="12" cy="12" r="9" S/><path d="M9.5 9a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7M12 16.5v.5" S/>)" },
    { "info.circle", "dialog-information", R"(<circle cx="12" cy="12" r="9" S/><path d="M12 11v6M12 7.5v.5" S/>)" },
    { "exclamationmark.circle", "dialog-warning",
        R"(<circle cx="12" cy="12" r="9" S/><path d="M12 7v6M12 16.5v.5" S/>)" },
    { "arrow.clockwise", "view-refresh", R"(<path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5" S/>)" },
    { "square.and.arrow.up", "document-export", R"(<path d="M8 9H5v12h14V9h-3M12 15V3M8 7l4-4 4 4" S/>)" },
    { "chevron.left", "go-previous", R"(<path d="M15 4l-8 8 8 8" S/>)" },
    { "chevron.right", "go-next", R"(<path d="M9 4l8 8-8 8" S/>)" },
    { "doc.on.clipboard", "edit-paste",
        R"(<rect x="5" y="4" width="14" height="17" rx="2" S/><rect x="9" y="2" width="6" height="4" rx="1"/>)" },
    { "location.fill", nullptr, R"(<path d="M21 3L3 11l8 2 2 8z"/>)" },
    { "square.grid.2x2.fill", nullptr,
        R"(<rect x="3" y="3" width="8" height="8" rx="2"/><rect x="13" y="3" width="8" height="8" rx="2"/><rect x="3" y="13" width="8" height="8" rx="2"/><rect x="13" y="13" width="8" height="8" rx="2"/>)" },
    { "sun.max.fill", nullptr,
        R"(<circle cx="12" cy="12" r="5"/><path d="M12 1v3M12 20v3M1 12h3M20 12h3M4.2 4.2l2.1 2.1M17.7 17.7l2.1 2.1M4.2 19.8l2.1-2.1M17.7 6.3l2.1-2.1" S/>)" },
    { "arrow.down", nullptr, R"(<path d="M12 4v16M6 14l6 6 6-6" S/>)" },
    { "arrow.up", nullptr, R"(<path d="M12 20V4M6 10l6-6 6 6" S/>)" },
    { "speedometer", nullptr,
        R"(<path d="M3 17a9 9 0 1 1 18 0" S/><path d="M12 17l5-6M6 13h1M17 13h1M12 7v1" S/><circle cx="12" cy="17" r="2"/>)" },
    { "exclamationmark.triangle", "dialog-warning", R"(<path d="M12 3L2 20h20z" S/><path d="M12 10v4M12 17v.5" S/>)" },
    { "exclamationmark.wifi", nullptr,
        R"(<path d="M2 9a14 14 0 0 1 14-4.2M5.5 12.5a9 9 0 0 1 9-2.4M9 16a4 4 0 0 1 4-1M20 8v7M20 19v.5" S/>)" },
    { "play.fill", "media-playback-start", R"(<path d="M7 4l13 8-13 8z"/>)" },
    { "arrow.up.arrow.down", nullptr, R"(<path d="M8 20V4M4 8l4-4 4 4M16 4v16M12 16l4 4 4-4" S/>)" },
    { "cpu", nullptr,
        R"(<rect x="6" y="6" width="12" height="12" rx="2" S/><path d="M9 2v4M15 2v4M9 18v4M15 18v4M2 9h4M2 15h4M18 9h4M18 15h4" S/>)" },
    { "gearshape.fill", nullptr,
        R"(<path d="M6 12a6 6 0 1 0 12 0a6 6 0 1 0-12 0zM9.5 12a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0-5 0z" fill-rule="evenodd"/><path d="M12 2v4M12 18v4M2 12h4M18 12h4M5 5l3 3M16 16l3 3M5 19l3-3M16 8l3-3" stroke="black" stroke-width="3" stroke-linecap="round"/>)" },
    { "calendar", "x-office-calendar",
        R"(<rect x="3" y="5" width="18" height="16" rx="2" S/><path d="M3 10h18M8 3v4M16 3v4" S/>)" },
    { "wifi", nullptr,
        R"(<path d="M2 9a14 14 0 0 1 20 0M5.5 12.5a9 9 0 0 1 13 0M9 16a4 4 0 0 1 6 0" S/><circle cx="12" cy="19.5" r="1.5"/>)" },
    { "network", nullptr,
        R"(<rect x="9" y="2" width="6" height="5" rx="1" S/><rect x="2" y="17" width="6" height="5" rx="1" S/><rect x="16" y="17" width="6" height="5" rx="1" S/><path d="M12 7v5M5 17v-5h14v5" S/>)" },
    { "network.slash", nullptr,
        R"(<path d="M2 9a14 14 0 0 1 20 0M5.5 12.5a9 9 0 0 1 13 0M9 16a4 4 0 0 1 6 0" S/><path d="M3 3l18 18" S/>)" },
    { "chevron.up", "go-up", R"(<path d="M4 15l8-8 8 8" S/>)" },
    { "chevron.down", "go-down", R"(<path d="M4 9l8 8 8-8" S/>)" },
    { "gearshape", nullptr,
        R"(<circle cx="12" cy="12" r="5" S/><circle cx="12" cy="12" r="1.8" S/><path d="M12 2v4M12 18v4M2 12h4M18 12h4M5 5l2.8 2.8M16.2 16.2L19 19M5 19l2.8-2.8M16.2 7.8L19 5" S/>)" },
    { "slider.horizontal.3", nullptr,
        R"(<path d="M3 6h18M3 12h18M3 18h18" S/><circle cx="8" cy="6" r="2"/><circle cx="16" cy="12" r="2"/><circle cx="10" cy="18" r="2"/>)" },
    { "gauge.with.dots.needle.33percent", nullptr,
        R"(<path d="M3 17a9 9 0 1 1 18 0" S/><path d="M12 17l-4-6" S/><circle cx="12" cy="17" r="2"/>)" },
    { "chart.xyaxis.line", "office-chart-line", R"(<path d="M3 3v18h18" S/><path d="M6 16l4-5 4 3 6-7" S/>)" },
    { "chart.bar.doc.horizontal", nullptr,
        R"(<rect x="4" y="2" width="16" height="20" rx="2" S/><path d="M8 7h8M8 12h5M8 17h7" S/>)" },
    { "chart.line.uptrend.xyaxis", nullptr, R"(<path d="M3 3v18h18" S/><path d="M7 15l4-4 3 3 6-6" S/>)" },
    { "checkmark", nullptr,
        R"(<path d="M4 12.5l5 5L20 6" fill="none" stroke="black" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>)" },
    { "checkmark.circle.fill", nullptr,
        R"(<circle cx="12" cy="12" r="10"/><path d="M7 12.5l3.5 3.5L17 9" fill="none" stroke="white" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)" },
    { "chevron.left.forwardslash.chevron.right", nullptr, R"(<path d="M8 6l-6 6 6 6M16 6l6 6-6 6M14 4l-4 16" S/>)" },
    { "cloud.sun", nullptr,
        R"(<circle cx="8" cy="7" r="3" S/><path d="M8 1v.5M2 7h.5M3.8 2.8l.4.4M12.2 2.8l-.4.4" S/><path d="M8 21h10a4 4 0 0 0 .4-8 5.5 5.5 0 0 0-10.5 1.7A3.2 3.2 0 0 0 8 21z" S/>)" },
    { "mappin.and.ellipse", nullptr,
        R"(<path d="M12 15s5-5.3 5-9a5 5 0 0 0-10 0c0 3.7 5 9 5 9z" S/><circle cx="12" cy="6" r="1.6"/><ellipse cx="12" cy="19" rx="8" ry="2.5" S/>)" },
    { "mappin.circle.fill", nullptr,
        R"(<circle cx="12" cy="12" r="10"/><path d="M12 18s4-4.2 4-7a4 4 0 0 0-8 0c0 2.8 4 7 4 7z" fill="white"/>)" },
    { "menubar.rectangle", nullptr,
        R"(<rect x="2" y="4" width="20" height="16" rx="2" S/><path d="M2 9h20" S/><path d="M15 6.5h4" stroke="black" stroke-width="1.5" stroke-linecap="round"/>)" },
    { "plus.circle.fill", nullptr,
        R"(<circle cx="12" cy="12" r="10"/><path d="M12 7v10M7 12h10" stroke="white" stroke-width="2.2" stroke-linecap="round"/>)" },
    { "server.rack", nullptr,
        R"(<rect x="3" y="3" width="18" height="5" rx="1.5" S/><rect x="3" y="9.5" width="18" height="5" rx="1.5" S/><rect x="3" y="16" width="18" height="5" rx="1.5" S/><circle cx="7" cy="5.5" r="1"/><circle cx="7" cy="12" r="1"/><circle cx="7" cy="18.5" r="1"/>)" },
    { "waveform.path.ecg", nullptr, R"(<path d="M2 12h4l2-5 3 11 3-14 2 8h6" S/>)" },
    { "ruler", nullptr,
        R"(<rect x="2" y="7" width="20" height="10" rx="1.5" S/><path d="M6 7v4M10 7v3M14 7v4M18 7v3" S/>)" },
    { "location", nullptr, R"(<path d="M21 3L3 11l8 2 2 8z" S/>)" },
    { "key", nullptr, R"(<circle cx="7.5" cy="12" r="4.5" S/><path d="M12 12h10M18 12v4M21 12v3" S/>)" },
    { "sparkle", nullptr, R"(<path d="M12 2Q13.2 10.8 22 12Q13.2 13.2 12 22Q10.8 13.2 2 12Q10.8 10.8 12 2z"/>)" },
    { "clock", nullptr, R"(<circle cx="12" cy="12" r="9" S/><path d="M12 7v5l3 2" S/>)" },
    { "hourglass", nullptr, R"(<path d="M5 3h14M5 21h14M7 3v3l5 6-5 6v3M17 3v3l-5 6 5 6v3" S/>)" },
    { "puzzlepiece.extension", nullptr, R"(<path d="M4 7h4a2.5 2.5 0 1 1 5 0h4v4a2.5 2.5 0 1 1 0 5v4H4z" S/>)" },
    { "safari", "web-browser", R"(<circle cx="12" cy="12" r="9.5" S/><path d="M16 8l-2.5 5.5L8 16l2.5-5.5z"/>)" },
    { "finder", "system-file-manager",
        R"(<path d="M3 6.5A1.5 1.5 0 0 1 4.5 5H9l2 2.5h8.5A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z" S/>)" },
    { "trash", "user-trash", R"(<path d="M4 6h16M9 6V4h6v2M6 6l1 15h10l1-15M10 10v7M14 10v7" S/>)" },
    { "eye", "view-visible",
        R"(<path d="M2 12C4.5 7.5 8 5 12 5s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7z" S/><circle cx="12" cy="12" r="3" S/>)" },
    { "eye.slash", "view-hidden",
        R"(<path d="M2 12C4.5 7.5 8 5 12 5s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7z" S/><circle cx="12" cy="12" r="3" S/><path d="M3 3l18 18" S/>)" },
    { "checkmark.circle", "emblem-ok-symbolic", R"(<circle cx="12" cy="12" r="9" S/><path d="M8 12.5l3 3 5-6" S/>)" },
});

// Exact match in table order, so the first of two rows with the same name would win. The pointer
// leads into the static table and stays valid for the whole run.
const Symbol* find(std::string_view name)
{
    for (const auto& symbol : kSymbols)
        if (symbol.name == name)
            return &symbol;
    return nullptr;
}

QByteArray svgDocument(const Symbol& symbol)
{
    QString body = QString::fromUtf8(symbol.svgBody);
    // Has to happen before parsing, because a bare S is not a valid XML attribute. The leading
    // space and the closing "/>" are part of the pattern, so letters inside path data are left
    // alone: rx="2" S/> becomes rx="2" fill="none" and so on up to the closing mark.
    body.replace(QStringLiteral(" S/>"), QStringLiteral(" ") + QString::fromUtf8(kStroke) + QStringLiteral("/>"));
    // The view box lets the renderer scale the 24 x 24 drawing to whatever target it is given.
    return (QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)") + body
        + QStringLiteral("</svg>"))
        .toUtf8();
}

// Each drawing is parsed once and kept for the run; symbols are drawn on the main thread only,
// for menu-bar images every two seconds.
void paintOwnDrawing(const Symbol& symbol, QPainter& painter, const QRectF& target)
{
    // The keys are views of the names in the static table, so they stay valid as long as the map
    // does.
    static std::map<std::string_view, std::unique_ptr<QSvgRenderer>> renderers;
    // A reference to the map's own slot: a name seen for the first time gets a null pointer here,
    // and the assignment below fills it for later calls.
    auto& renderer = renderers[symbol.name];
    if (!renderer)
        renderer = std::make_unique<QSvgRenderer>(svgDocument(symbol));
    // By default the drawing is stretched to the target, so a size that is not square distorts it.
    renderer->render(&painter, target);
}

// Our drawings are black shapes with white details and transparent holes: black takes the colour,
// white stays white (greys and antialiased edges mix the two) and every pixel keeps its coverage,
// scaled by the colour's own alpha.
void tint(QImage& image, const QColor& color)
{
    // The plain colour, not multiplied by its alpha; the alpha is applied to each pixel's coverage
    // further down.
    const QRgb tone = color.rgba();
    const int alpha = qAlpha(tone);
    for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb needs a 32-bit format, and the arithmetic below needs
        // premultiplied values; tinted creates its image in such a format.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Fully transparent pixels are skipped: there is nothing to colour, and the division
            // below would be by zero.
            const int coverage = qAlpha(line[x]);
            if (coverage == 0)
                continue;
            // Premultiplied: green over coverage is the drawing's grey, 0 black to 255 white.
            const int white = std::min(qGreen(line[x]) * 255 / coverage, 255);
            // Mixes the tone with white by the pixel's grey. Green 64 over coverage 128 gives
            // white 127, so a tone value of 200 becomes (200 * 128 + 255 * 127) / 255 = 227; pure
            // black keeps 200 and pure white gives 255.
            const auto channel = [&](int value) { return (value * (255 - white) + 255 * white) / 255; };
            // The channels were worked out at full strength, so they are multiplied by the new
            // alpha again to suit the image's format; otherwise soft edges would come out too
            // bright. Coverage 128 under a colour of alpha 128 leaves an alpha of 64.
            line[x] = qPremultiply(
                qRgba(channel(qRed(tone)), channel(qGreen(tone)), channel(qBlue(tone)), coverage * alpha / 255));
        }
    }
}

} // namespace

// Knows the names of the table only; a theme's own name such as "go-previous" is not found.
bool has(std::string_view name)
{
    return find(name) != nullptr;
}

QIcon icon(std::string_view name)
{
    const Symbol* symbol = find(name);
    if (!symbol)
        return {};
    // Checked first because a theme may lack the icon, and the built-in drawing can then take its
    // place.
    if (symbol->themeName && QIcon::hasThemeIcon(QString::fromUtf8(symbol->themeName)))
        return QIcon::fromTheme(QString::fromUtf8(symbol->themeName));
    // In the palette's text colour: black drawings vanish on a dark window.
    const QColor ink = qGuiApp ? QGuiApplication::palette().color(QPalette::WindowText) : QColor(Qt::black);
    // The colour is fixed in the pixmaps made here, so an icon built from a drawing has to be
    // requested again after a palette change.
    QIcon result;
    // Several sizes, so that a request finds one close to it. QIcon shrinks a pixmap but does not
    // enlarge it, which makes 48 pixels the largest a drawing yields.
    for (int side : { 16, 24, 32, 48 })
        result.addPixmap(QPixmap::fromImage(tinted(name, QSizeF(side, side), 1, ink)));
    return result;
}

// The size is in logical units; the image holds that many times pixelRatio pixels.
QImage tinted(std::string_view name, QSizeF size, qreal pixelRatio, const QColor& color)
{
    const Symbol* symbol = find(name);
    // A width or height of zero or less would give a null image, which a painter cannot draw on.
    if (!symbol || size.isEmpty())
        return {};
    // Rounded up so that the last partial pixel is not cut off: 15 at a ratio of 1.25 is 18.75,
    // which gives 19 pixels.
    const QSize pixels(int(std::ceil(size.width() * pixelRatio)), int(std::ceil(size.height() * pixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that it takes logical coordinates. Without it, a 16 x
    // 16 drawing at a ratio of 2 would fill just a quarter of the 32 x 32 pixels.
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds uninitialised memory, and the drawing does not cover every pixel.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOwnDrawing(*symbol, painter, QRectF(QPointF(0, 0), size));
    // Painting has to be finished before tint reads and rewrites the pixels directly.
    painter.end();
    tint(image, color);
    return image;
}

QImage themedTinted(std::string_view name, QSizeF size, qreal pixelRatio, const QColor& color)
{
    const Symbol* symbol = find(name);
    // An unknown name takes this way too and gets its null image from tinted.
    if (!symbol || !symbol->themeName || !QIcon::hasThemeIcon(QString::fromUtf8(symbol->themeName)))
        return tinted(name, size, pixelRatio, color);
    // A theme's symbolic icon comes in its own grey: its shape is kept, the colour is ours.
    QImage image = QIcon::fromTheme(QString::fromUtf8(symbol->themeName))
                       .pixmap(size.toSize(), pixelRatio)
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn keeps the colour only where the icon has coverage, scaled by it. Unlike tint, it
    // does not look at the icon's own colours, so white details inside an opaque shape take the
    // colour as well.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The rectangle is in pixels but the painter may count in logical units; at a ratio above 1 it
    // reaches past the image and is clipped, so the whole image is still filled.
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace tallyvane::Symbols
