#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Charts/TintedSymbols.h"

namespace tallyvane {
namespace {

bool near(const QColor& seen, const QColor& expected)
{
    return std::abs(seen.red() - expected.red()) <= 3 && std::abs(seen.green() - expected.green()) <= 3
        && std::abs(seen.blue() - expected.blue()) <= 3 && std::abs(seen.alpha() - expected.alpha()) <= 3;
}

// Tinting colours the drawing's black and keeps what it draws in white or leaves open: the warning
// triangle keeps its white mark, the gear its hole, whatever the colour.
TEST(Symbols, TintingKeepsWhiteDetailsAndHoles)
{
    const QColor red(255, 59, 48);
    const QColor blue(0, 122, 255);
    const QColor halfBlue(0, 122, 255, 128);
    struct Case {
        const char* symbol;
        QColor tint;
        QPointF at; // in the drawing's 24 x 24 grid
        QColor expected;
    };
    const std::vector<Case> cases {
        { "exclamationmark.triangle.fill", red, { 8, 18 }, red },
        { "exclamationmark.triangle.fill", red, { 12, 11.5 }, Qt::white },
        { "exclamationmark.triangle.fill", red, { 12, 1 }, Qt::transparent },
        { "gearshape.fill", Qt::white, { 12, 7.5 }, Qt::white },
        { "gearshape.fill", Qt::white, { 12, 12 }, Qt::transparent },
        { "gearshape.fill", blue, { 16.5, 12 }, blue },
        { "gearshape.fill", blue, { 12, 12 }, Qt::transparent },
        { "gearshape.fill", halfBlue, { 12, 16.5 }, halfBlue },
        { "location.fill", blue, { 12, 11 }, blue },
    };
    for (const auto& c : cases) {
        const QImage image = Symbols::tinted(c.symbol, QSizeF(24, 24), 2, c.tint);
        ASSERT_EQ(image.size(), QSize(48, 48)) << c.symbol;
        const QColor seen = image.pixelColor((c.at * 2).toPoint());
        EXPECT_TRUE(near(seen, c.expected))
            << c.symbol << " at " << c.at.x() << "," << c.at.y() << " tinted "
            << c.tint.name(QColor::HexArgb).toStdString() << " is " << seen.name(QColor::HexArgb).toStdString();
    }
    EXPECT_TRUE(Symbols::tinted("no.such.symbol", QSizeF(24, 24), 1, red).isNull());
}

// Icons of our own drawings (the settings tabs') take the palette's text colour, so they show on a
// dark window; black drawings would vanish there.
TEST(Symbols, IconsTakeThePalettesTextColour)
{
    const QPalette former = QApplication::palette();
    QPalette dark = former;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    QApplication::setPalette(dark);
    const QImage image = Symbols::icon("slider.horizontal.3").pixmap(24, 24).toImage();
    QApplication::setPalette(former);
    ASSERT_FALSE(image.isNull());
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200) {
                ++inked;
                EXPECT_GT(pixel.lightness(), 180) << x << "," << y;
            }
        }
    EXPECT_GT(inked, 10);
}

// The mean lightness of an icon's inked pixels.
int inkLightness(const QImage& image)
{
    int sum = 0;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > 200) {
                sum += pixel.lightness();
                ++inked;
            }
    return inked ? sum / inked : -1;
}

// A symbol shown on a tab, a label or a button is drawn again when the desktop turns dark: one
// drawn once in the light text colour would stay black on the dark window.
TEST(Symbols, ShownSymbolsFollowAPaletteChange)
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));

    QTabWidget tabs;
    auto* page = new QWidget;
    tabs.addTab(new QWidget, QStringLiteral("First"));
    tabs.addTab(page, QStringLiteral("Second"));
    Symbols::showTabIcon(tabs, *page, "slider.horizontal.3");
    QLabel label;
    Symbols::showIcon(label, "slider.horizontal.3", QSize(24, 24));
    QToolButton button;
    Symbols::showIcon(button, "slider.horizontal.3");

    const auto shown = [&] {
        return std::vector<QImage> { tabs.tabIcon(1).pixmap(24, 24).toImage(), label.pixmap().toImage(),
            button.icon().pixmap(24, 24).toImage() };
    };
    for (const QImage& image : shown())
        EXPECT_LT(inkLightness(image), 100);
    EXPECT_TRUE(tabs.tabIcon(0).isNull());

    QApplication::setPalette(dark);
    QApplication::processEvents();
    const auto afterwards = shown();
    QApplication::setPalette(light);
    for (const QImage& image : afterwards)
        EXPECT_GT(inkLightness(image), 180);
}

int inkedPixels(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).alpha() > 200 ? 1 : 0;
    return inked;
}

// The overview's edit controls and its calm attention row: with no icon theme to be found they are
// our own drawings, never an empty icon. The slash is what tells "eye.slash" from "eye".
TEST(Symbols, TheOverviewsMarksDrawWithoutAnIconTheme)
{
    const QStringList formerPaths = QIcon::themeSearchPaths();
    const QString formerTheme = QIcon::themeName();
    const QString formerFallback = QIcon::fallbackThemeName();
    QIcon::setThemeSearchPaths({ QStringLiteral("/nonexistent-icon-folder") });
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    QIcon::setFallbackThemeName(QStringLiteral("no-such-theme"));
    const QColor ink(60, 60, 67);
    for (const char* name : { "eye", "eye.slash", "checkmark.circle" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Symbols::has(name));
        const QIcon icon = Symbols::icon(name);
        ASSERT_FALSE(icon.isNull());
        EXPECT_GT(inkedPixels(icon.pixmap(24, 24).toImage()), 20);
        EXPECT_GT(inkedPixels(Symbols::tinted(name, QSizeF(16, 16), 2, ink)), 20);
    }
    QIcon::setThemeSearchPaths(formerPaths);
    QIcon::setThemeName(formerTheme);
    QIcon::setFallbackThemeName(formerFallback);

    const auto at = [&](const char* name, QPointF point) {
        return Symbols::tinted(name, QSizeF(24, 24), 2, ink).pixelColor((point * 2).toPoint()).alpha();
    };
    EXPECT_GT(at("eye.slash", { 5, 5 }), 200);
    EXPECT_EQ(at("eye", { 5, 5 }), 0);
    EXPECT_GT(at("checkmark.circle", { 11, 15.5 }), 200) << "the tick";
    EXPECT_EQ(at("checkmark.circle", { 12, 6 }), 0) << "open inside the ring";
}

} // namespace
} // namespace tallyvane
