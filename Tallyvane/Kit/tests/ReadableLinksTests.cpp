// Links drawn in a palette the desktop gives, after the application's style has taken it: a dark
// desktop palette that keeps the toolkit's dark blue link still shows links that read.
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Kit/ReadableLinks.h"
#include "Tallyvane/Kit/ReadableStyle.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

// A desktop theme's palette of one window colour whose links stay the toolkit's default blue.
QPalette desktopPalette(bool dark)
{
    QPalette palette(
        dark ? QColor(52, 52, 56) : QColor(236, 236, 236), dark ? QColor(30, 30, 32) : QColor(246, 246, 246));
    palette.setColor(QPalette::All, QPalette::Link, Qt::blue);
    palette.setColor(QPalette::All, QPalette::LinkVisited, Qt::magenta);
    return palette;
}

// The pixel of the drawing that stands furthest from the window: the core of the link's strokes.
QColor inkOf(QWidget& widget, const QColor& window, const QString& name)
{
    widget.resize(widget.sizeHint());
    QImage image(widget.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(window);
    widget.render(&image);
    keepPixelShot(image, name);
    QColor ink = window;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (contrastRatio(image.pixelColor(x, y), window) > contrastRatio(ink, window))
                ink = image.pixelColor(x, y);
    return ink;
}

int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

TEST(ReadableLinks, LinksTakeTheReadableColourOfTheDesktopsLook)
{
    const QPalette former = QApplication::palette();
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette = desktopPalette(dark);
        ReadableStyle().polish(palette);
        QApplication::setPalette(palette);
        const QColor window = palette.color(QPalette::Window);
        const QColor expected = withReadableLinks(desktopPalette(dark)).color(QPalette::Link);

        // A flat button in the link colour, as the settings' and the analysis pages' links are
        // drawn, and a rich-text anchor.
        QPushButton button(QStringLiteral("Website and Support"));
        button.setFlat(true);
        button.setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; }"));
        QLabel anchor(QStringLiteral("<a href=\"https://example.com\">Website and Support</a>"));
        const std::pair<QWidget*, const char*> links[] = { { &button, "button" }, { &anchor, "anchor" } };
        for (const auto& [link, kind] : links) {
            SCOPED_TRACE(kind);
            const QColor ink = inkOf(*link, window,
                QStringLiteral("link-%1-%2").arg(QLatin1String(kind), QLatin1String(dark ? "dark" : "light")));
            EXPECT_GE(contrastRatio(ink, window), 4.5) << ink.name().toStdString();
            EXPECT_LE(channelDistance(ink, expected), 24)
                << ink.name().toStdString() << " drawn, " << expected.name().toStdString() << " wanted";
        }
    }
    QApplication::setPalette(former);
}

// Both kinds of link, read and not yet read, keep 4.5:1 on the window, the cards laid over it and
// the fields of their look, also on a desktop's dark grey lighter than ours (a KDE dark scheme's
// among them) and a light grey darker than its usual one; so does a link drawn in whatever palette
// is in force.
TEST(ReadableLinks, EveryLinkColourReadsOnItsGround)
{
    QPalette lighterDark = desktopPalette(true);
    lighterDark.setColor(QPalette::All, QPalette::Window, QColor(53, 53, 53));
    lighterDark.setColor(QPalette::All, QPalette::Base, QColor(49, 54, 59));
    QPalette kdeDark = desktopPalette(true);
    kdeDark.setColor(QPalette::All, QPalette::Window, QColor(42, 46, 50));
    kdeDark.setColor(QPalette::All, QPalette::Base, QColor(27, 30, 32));
    QPalette darkerLight = desktopPalette(false);
    darkerLight.setColor(QPalette::All, QPalette::Window, QColor(200, 200, 200));
    for (const auto& [name, desktop] : { std::pair("dark", desktopPalette(true)), { "light", desktopPalette(false) },
             { "lighter dark", lighterDark }, { "KDE dark", kdeDark }, { "darker light", darkerLight } }) {
        const QPalette palette = withReadableLinks(desktop);
        const QColor window = palette.color(QPalette::Window);
        const std::pair<const char*, QColor> grounds[]
            = { { "window", window }, { "card", panelOver(window) }, { "field", palette.color(QPalette::Base) } };
        for (const auto& [groundName, ground] : grounds) {
            for (const auto link : { QPalette::Link, QPalette::LinkVisited })
                EXPECT_GE(contrastRatio(palette.color(link), ground), 4.5)
                    << name << " " << link << " on " << groundName;
            EXPECT_GE(contrastRatio(readableLink(desktop), ground), 4.5) << name << " drawn link on " << groundName;
        }
    }
}

} // namespace
} // namespace tallyvane
