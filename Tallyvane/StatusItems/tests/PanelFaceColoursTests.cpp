#include <QPalette>

#include <gtest/gtest.h>

#include <vector>

#include "Tallyvane/StatusItems/PanelFaceColours.h"

namespace tallyvane {
namespace {

using PanelScheme = DesktopColourScheme::Scheme;

// A stated scheme decides; without one a dark palette stands for the platform theme's; with
// neither the faces take a halo.
TEST(PanelFaceColours, TheStatedSchemeElseADarkPaletteElseAHalo)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    struct Case {
        PanelScheme scheme;
        const QPalette& palette;
        QColor foreground;
        bool halo;
    };
    const std::vector<Case> cases { { PanelScheme::dark, light, Qt::white, false },
        { PanelScheme::light, dark, Qt::black, false }, { PanelScheme::light, light, Qt::black, false },
        { PanelScheme::none, dark, Qt::white, false }, { PanelScheme::none, light, Qt::white, true } };
    for (const auto& c : cases) {
        const auto colours = panelFaceColours(c.scheme, c.palette);
        EXPECT_EQ(colours.foreground, c.foreground) << int(c.scheme);
        EXPECT_EQ(colours.halo.isValid(), c.halo) << int(c.scheme);
    }
}

TEST(PanelFaceColours, TheHaloRingsTheInkOnePixelWideUnderIt)
{
    QImage face(6, 5, QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(2);
    face.fill(Qt::transparent);
    face.setPixelColor(2, 2, Qt::white);
    const QImage ringed = withHalo(face, Qt::black);
    EXPECT_EQ(ringed.devicePixelRatio(), 2);
    EXPECT_EQ(ringed.pixelColor(2, 2), QColor(Qt::white)) << "the ink stays on top";
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 1, 1 }, { 3, 1 }, { 1, 3 }, { 3, 3 }, { 2, 1 } })
        EXPECT_EQ(ringed.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 0, 2 }, { 4, 2 }, { 2, 4 }, { 5, 0 } })
        EXPECT_EQ(ringed.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

} // namespace
} // namespace tallyvane
