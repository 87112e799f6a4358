#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

#include "Tallyvane/StatusItems/PanelFaceColours.h"

namespace tallyvane {
namespace {

using PanelScheme = DesktopColourScheme::Scheme;

// The panel's own ground is never known: every scheme puts the ink on a plate of the other tone.
TEST(PanelFaceColours, EverySchemeGetsAPlateOfTheOtherTone)
{
    for (const auto& [scheme, ink] : std::vector<std::pair<PanelScheme, QColor>> {
             { PanelScheme::none, Qt::white }, { PanelScheme::dark, Qt::white }, { PanelScheme::light, Qt::black } }) {
        const auto colours = panelFaceColours(scheme);
        EXPECT_EQ(colours.foreground, ink) << int(scheme);
        ASSERT_TRUE(colours.plate.isValid()) << int(scheme);
        EXPECT_EQ(colours.plate.rgb(), ink == Qt::white ? QColor(Qt::black).rgb() : QColor(Qt::white).rgb());
        EXPECT_GT(colours.plate.alpha(), 100);
        EXPECT_LT(colours.plate.alpha(), 255) << "a plate that hides the panel";
    }
}

TEST(PanelFaceColours, ThePlateLiesUnderTheInkOnePixelBeyondIt)
{
    QImage face(12, 10, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter(&face).fillRect(QRect(4, 3, 4, 4), Qt::white);
    face.setDevicePixelRatio(2);
    const QImage plated = onPlate(face, QColor(0, 0, 0, 140));
    EXPECT_EQ(plated.devicePixelRatio(), 2);
    EXPECT_EQ(plated.pixelColor(5, 5), QColor(Qt::white)) << "the ink stays on top";
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 3, 4 }, { 8, 4 }, { 5, 2 }, { 5, 7 } })
        EXPECT_GT(plated.pixelColor(x, y).alpha(), 100) << x << "," << y;
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 1, 4 }, { 10, 4 }, { 5, 0 }, { 5, 9 } })
        EXPECT_EQ(plated.pixelColor(x, y).alpha(), 0) << x << "," << y;
    QImage empty(4, 4, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(onPlate(empty, Qt::black), empty) << "nothing to lay a plate under";
}

} // namespace
} // namespace tallyvane
