#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/StatusItems/BandwidthMenuBarRenderer.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/MenuBarImageRenderer.h"
#include "Tallyvane/StatusItems/PanelFaceColours.h"
#include "Tallyvane/StatusItems/UsageStatusColor.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/PlatedFace.h"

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

// The plate ends at the image's edge: faces whose ink reaches it, as the stacked models figures and
// a face inked to its slot's edges do, are shown with all of their ink ringed by the plate, at every
// slot size and ratio a panel uses, for light and dark ink.
TEST(PanelFaceColours, TheShownFaceHasThePlateAroundAllOfItsInk)
{
    const auto models = [](const char* text) {
        return [text](const StatusItemContext& context) {
            MenuBarImageRenderer::Options options;
            options.foreground = context.foreground;
            return MenuBarImageRenderer::squareImage(text, options, context.slot, context.pixelRatio);
        };
    };
    BandwidthMenuBarRenderer::Input rates;
    rates.downloadRate = 0;
    rates.uploadRate = 0;
    rates.speedParts = [](double) { return std::pair<std::string, std::string>("0", "B/s"); };
    const std::vector<std::pair<const char*, std::function<QImage(const StatusItemContext&)>>> faces {
        { "models", models("C 58%  Cl 31%") },
        { "models named", models("C 100%  Cl 99%") },
        { "bandwidth",
            [rates](const StatusItemContext& context) {
                return BandwidthMenuBarRenderer(rates).stackedImage(
                    context.slot, context.pixelRatio, context.foreground);
            } },
        { "inked to the edges",
            [](const StatusItemContext& context) {
                QImage image = MenuBarCanvas::make(context.slot, context.pixelRatio);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setPen(QPen(context.foreground, 1.5));
                painter.drawRect(QRectF(QPointF(0, 0), context.slot).adjusted(0.5, 0.5, -0.5, -0.5));
                return image;
            } },
    };
    for (const auto& [name, draw] : faces)
        expectThePlateRingsAllInk(DrawnFaceItem(draw), name);
}

} // namespace
} // namespace tallyvane
