#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tallyvane/StatusItems/MenuBarImageRenderer.h"
#include "Tallyvane/StatusItems/PanelFaceColours.h"
#include "Tallyvane/StatusItems/UsageStatusColor.h"
#include "Tallyvane/TestSupport/Contrast.h"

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

// The ink and its secondary tone (an entry without a reading) on the plate, against the plate as the
// panel shows it through, whatever the panel's ground.
TEST(PanelFaceColours, TheInkAndItsSecondaryToneReadOnThePlateOverAnyPanel)
{
    const auto over = [](const QColor& top, const QColor& ground) {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(ground);
        QPainter(&pixel).fillRect(pixel.rect(), top);
        return pixel.pixelColor(0, 0);
    };
    for (const auto scheme : { PanelScheme::none, PanelScheme::dark, PanelScheme::light }) {
        const auto colours = panelFaceColours(scheme);
        for (const QColor panel : { QColor(0xF0, 0xF0, 0xF0), QColor(0x20, 0x20, 0x20), QColor(Qt::white),
                 QColor(Qt::black) }) {
            const QColor ground = over(colours.plate, panel);
            for (const QColor& ink : { colours.foreground, usageStatusMenuBarColor(UsageStatus::unknown, colours.foreground) })
                EXPECT_GE(contrastRatio(relativeLuminance(ink), relativeLuminance(ground)), 4.5)
                    << int(scheme) << " " << ink.name().toStdString() << " on " << panel.name().toStdString();
        }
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

// Ink pixels of `face` with a neighbour off the image or off the plate's full strength in `plated`:
// ink that touches or crosses the plate's edge. The first one is told in `where`.
int inkAtThePlatesEdge(const QImage& face, const QImage& plated, int plateAlpha, std::string& where)
{
    const QImage ink = face.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x) {
            if (qAlpha(ink.pixel(x, y)) == 0)
                continue;
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint next(x + dx, y + dy);
                    if (!ink.rect().contains(next))
                        touches = true;
                    else if (qAlpha(ink.pixel(next)) == 0 && plated.pixelColor(next).alpha() < plateAlpha - 1)
                        touches = true;
                }
            if (touches && count++ == 0)
                where = std::to_string(x) + "," + std::to_string(y);
        }
    return count;
}

// The models item's stacked face fills its slot: its plate still clears all of its ink, also at the
// rounded corners, at every slot size and ratio a panel uses, for light and dark ink.
TEST(PanelFaceColours, ThePlateClearsTheInkOfAFaceThatFillsItsSlot)
{
    for (const auto scheme : { PanelScheme::dark, PanelScheme::light }) {
        const auto colours = panelFaceColours(scheme);
        MenuBarImageRenderer::Options options;
        options.foreground = colours.foreground;
        for (const char* text : { "C \u2161  Cl \u2161", "C 100%  Cl 99%", "G! 90%  C 45%" })
            for (const double side : { 22.0, 24.0, 32.0, 48.0 })
                for (const qreal ratio : { 1.0, 2.0 }) {
                    const QImage face = MenuBarImageRenderer::squareImage(text, options, { side, side }, ratio);
                    std::string where;
                    EXPECT_EQ(inkAtThePlatesEdge(face, onPlate(face, colours.plate), colours.plate.alpha(), where), 0)
                        << text << " at " << side << " px, " << ratio << "x, scheme " << int(scheme) << ": first at "
                        << where;
                }
    }
}

} // namespace
} // namespace tallyvane
