#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPalette>

#include "SystemCore/tests/MeasuredMemory.h"
#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/System/Page/MemoryBarViews.h"
#include "Tallyvane/System/Page/MemoryBarsLayout.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane {
namespace {

TEST(MemoryBarsLayout, StackScalesToTheLargerOfInstalledAndHeld)
{
    // Rows short of the installed memory: the bar ends early and the marker sits at the right end.
    auto stack = MemoryBarsLayout::stack({ { "a", 50 }, { "b", 9 }, { "c", 5 }, { "d", 0.5 } }, 100, 1000);
    ASSERT_EQ(stack.segments.size(), 3u); // 0.5 % is left out
    EXPECT_DOUBLE_EQ(stack.segments[0].width, 499);
    EXPECT_TRUE(stack.segments[0].named);
    EXPECT_DOUBLE_EQ(stack.segments[1].x, 500);
    EXPECT_TRUE(stack.segments[1].named); // 9 %
    EXPECT_FALSE(stack.segments[2].named); // 5 %
    EXPECT_DOUBLE_EQ(stack.markerX, 998); // at the right edge, whole inside the view
    EXPECT_DOUBLE_EQ(stack.labelX, 890); // kept 110 points from the right edge

    // Rows beyond it: the marker stands inside the bar.
    stack = MemoryBarsLayout::stack({ { "a", 150 }, { "b", 50 } }, 100, 1000);
    EXPECT_DOUBLE_EQ(stack.markerX, 499);
    EXPECT_DOUBLE_EQ(stack.labelX, 450);
    stack = MemoryBarsLayout::stack({ { "a", 10'000 } }, 100, 1000);
    EXPECT_DOUBLE_EQ(stack.labelX, 0);
    EXPECT_EQ(MemoryBarsLayout::stack({}, 24.5 * SystemFormat::kGiB, 500).label, "25 GB installed");
}

TEST(MemoryBarsLayout, PlacementsNeverGoNegativeAndTheWholeHoldsTheSwap)
{
    const SystemReadings::Values latest { { "memory.physical", 100 }, { "memory.wired", 50 },
        { "memory.compressed", 40 }, { "memory.free", 30 }, { "memory.swap", 100 } };
    const auto places = MemoryBarsLayout::placements(latest);
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0].label, "In RAM");
    EXPECT_EQ(places[0].bytes, 0);
    EXPECT_EQ(places[2].label, "Kernel and locked");
    EXPECT_EQ(MemoryBarsLayout::placementWhole(latest), 200);
    EXPECT_EQ(MemoryBarsLayout::placementWidths(places, 200, 400), (std::vector<double> { 0, 79, 99, 59, 199 }));
    const auto empty = MemoryBarsLayout::placements({});
    EXPECT_EQ(MemoryBarsLayout::placementWhole({}), 1);
    for (const auto& place : empty)
        EXPECT_EQ(place.bytes, 0);
}

// Where memory sits, from one reading of the kernel: in RAM, compressed and wired add up to what
// free(1) calls used, and "Free" is the rest of the installed memory (MemAvailable).
TEST(MemoryBarsLayout, PlacementsOfAMeasuredReadingAgreeWithFree)
{
    const auto places = MemoryBarsLayout::placements(MeasuredMemory::latest());
    ASSERT_EQ(places.size(), 5u);
    EXPECT_DOUBLE_EQ(places[0].bytes + places[1].bytes + places[2].bytes, MeasuredMemory::kUsedBytes);
    EXPECT_DOUBLE_EQ(places[3].bytes, MeasuredMemory::kTotalBytes - MeasuredMemory::kUsedBytes);
    EXPECT_EQ(places[4].bytes, 0);
    EXPECT_EQ(SystemFormat::bytes(places[0].bytes), "4.3 GB");
}

// A named block too narrow for its whole name writes the start of it, cut with "…", on one line.
TEST(MemoryStackBar, ABlockCutsANameTooLongForIt)
{
    const QFont caption = TextStyles::font(TextStyle::caption);
    const QString name = QStringLiteral("Command-line tools");
    const double whole = QFontMetricsF(caption).horizontalAdvance(name);
    EXPECT_EQ(MemoryStackBar::blockText(name, caption, whole), name);
    const QString cut = MemoryStackBar::blockText(name, caption, whole - 1);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(name.startsWith(cut.chopped(1))) << cut.toStdString();
    EXPECT_LE(QFontMetricsF(caption).horizontalAdvance(cut), whole - 1);

    // Drawn: a 9 % block of a 40-character name carries white letters from its left inset on.
    const std::string longName = "org.example.AnApplicationWithALongName40";
    ASSERT_EQ(longName.size(), 40u);
    const std::vector<std::pair<std::string, double>> rows { { "Browser", 50 }, { longName, 9 } };
    MemoryStackBar bar(
        rows, 100, [](const std::string&) { return QColor(0, 90, 140); },
        [](const std::string& shown) { return shown; });
    bar.resize(600, 54);
    const QImage image = bar.grab().toImage();
    const auto block = MemoryBarsLayout::stack(rows, 100, 600).segments[1];
    ASSERT_TRUE(block.named);
    int white = 0;
    int right = 0;
    for (int y = 18; y < 46; ++y)
        for (int x = int(block.x); x < int(block.x + block.width); ++x)
            if (image.pixelColor(x, y).lightness() > 200) {
                ++white;
                right = std::max(right, x);
            }
    EXPECT_GT(white, 20) << "the cut name is written inside the block";
    EXPECT_LE(right, int(block.x + block.width) - 6) << "within the block's right inset";
}

// A block's name reads at 4.5:1 or better on every colour the page gives an application, light and
// dark: dark letters on the light and orange blocks, white ones on the deep blocks.
TEST(MemoryStackBar, ABlocksNameReadsOnItsColour)
{
    const std::vector<std::pair<std::string, double>> rows { { "Command-line tools", 60 }, { "Browser", 30 } };
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        for (const QColor fill : { QColor(MeterChartStyle::orange()), QColor(MeterChartStyle::yellow()),
                 QColor(MeterChartStyle::green()), QColor(MeterChartStyle::blue()), QColor(MeterChartStyle::purple()),
                 QColor(MeterChartStyle::teal()), QColor(MeterChartStyle::red()), QColor(255, 55, 95) }) {
            const std::string look = fill.name().toStdString() + (appearance == Appearance::dark ? " dark" : " light");
            MemoryStackBar bar(
                rows, 100, [fill](const std::string&) { return fill; }, [](const std::string& name) { return name; });
            bar.resize(600, 54);
            const QImage image = ChartPixels::render(bar, 2);
            ChartPixels::keep(image, "memory-stack-block " + look);
            const auto block = MemoryBarsLayout::stack(rows, 100, 600).segments[0];
            ASSERT_TRUE(block.named) << look;
            const QRect inside(int(block.x * 2) + 8, 18 * 2 + 4, int(block.width * 2) - 16, 28 * 2 - 8);
            const QColor ink = ChartPixels::strongestInk(image, inside, fill);
            EXPECT_GE(contrastRatio(ink, fill), 4.5) << look << " ink " << ink.name().toStdString();
        }
    }
}

// The rows [top, bottom) of `image` with ink (a pixel away from `ground`) outside the columns
// [skipLeft, skipRight); {-1, -1} when none.
std::pair<int, int> inkRows(
    const QImage& image, const QColor& ground, int top, int bottom, int skipLeft = 0, int skipRight = 0)
{
    std::pair<int, int> rows { -1, -1 };
    for (int y = top; y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if ((x < skipLeft || x >= skipRight)
                && std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green())
                        + std::abs(pixel.blue() - ground.blue())
                    > 90) {
                rows.first = rows.first < 0 ? y : rows.first;
                rows.second = y;
            }
        }
    return rows;
}

// The installed-memory label is whole inside the view: as many rows of ink as the same text drawn
// freely (the tops of the letters and the dot of the "i" are not cut), at every width, light and dark.
TEST(MemoryStackBar, TheInstalledLabelIsDrawnWhole)
{
    const QPalette original = QGuiApplication::palette();
    const double physical = 24 * SystemFormat::kGiB;
    const std::vector<std::pair<std::string, double>> rows { { "Browser", 6 * SystemFormat::kGiB },
        { "Editor", 3 * SystemFormat::kGiB } };
    for (const QColor window : { QColor(240, 240, 240), QColor(30, 30, 30) }) {
        QPalette palette = original;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, window.value() > 128 ? Qt::black : Qt::white);
        QGuiApplication::setPalette(palette);
        const QFont font = TextStyles::font(TextStyle::caption, QFont::DemiBold);
        QImage free(300, 60, QImage::Format_ARGB32);
        free.fill(window);
        QPainter painter(&free);
        painter.setFont(font);
        painter.setPen(TextStyles::color(Tone::primary));
        painter.drawText(QPointF(10, 40), QStringLiteral("24 GB installed"));
        painter.end();
        const auto [freeTop, freeBottom] = inkRows(free, window, 0, free.height());
        ASSERT_GE(freeTop, 0);
        for (const int width : { 360, 620, 1200 }) {
            MemoryStackBar bar(
                rows, physical, [](const std::string&) { return QColor(Qt::darkCyan); },
                [](const std::string& name) { return name; });
            bar.resize(width, 54);
            const QImage image = bar.grab().toImage();
            const auto layout = MemoryBarsLayout::stack(rows, physical, width);
            ASSERT_EQ(layout.label, "24 GB installed");
            const int marker = int(layout.markerX);
            // Above the bar (it starts 18 down), leaving out the marker's columns.
            const auto [top, bottom] = inkRows(image, window, 0, 18, marker - 1, marker + 4);
            ASSERT_GE(top, 0) << width;
            EXPECT_EQ(bottom - top, freeBottom - freeTop) << width << " " << window.name().toStdString();
        }
    }
    QGuiApplication::setPalette(original);
}

// Apps holding less than the installed memory put the marker at the scale's right end: it is drawn
// whole there, 2 points wide and ending at the view's edge, at 1x and 2x, light and dark.
TEST(MemoryStackBar, TheInstalledMarkerAtTheRightEndIsDrawnWhole)
{
    const std::vector<std::pair<std::string, double>> rows { { "Browser", 6 * SystemFormat::kGiB },
        { "Editor", 3 * SystemFormat::kGiB } };
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        MemoryStackBar bar(
            rows, 24 * SystemFormat::kGiB, [](const std::string&) { return QColor(Qt::darkCyan); },
            [](const std::string& name) { return name; });
        bar.resize(600, 54);
        const QImage image = ChartPixels::render(bar, look.ratio);
        ChartPixels::keep(image, "installed marker " + look.name());
        // 3 points under the bar, where only the marker stands out.
        const int row = int(49 * look.ratio);
        const QRect marker = ChartPixels::inkBounds(
            image, QRect(0, row, image.width(), 1), QApplication::palette().color(QPalette::Window), 90);
        EXPECT_EQ(marker.width(), int(2 * look.ratio));
        EXPECT_EQ(marker.right(), image.width() - 1);
    }
}

// "Free" is the secondary text colour made fainter again (its own translucency times 0.3), in the
// bar and in its legend swatch, light and dark: not 0.3 of the text colour.
TEST(MemoryPlacementBar, FreeIsTheSecondaryColourAtThreeTenths)
{
    const SystemReadings::Values latest { { "memory.physical", 100 }, { "memory.free", 100 } };
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        MemoryPlacementBar bar(latest);
        bar.resize(600, 60);
        bar.layout()->activate();
        const QImage image = ChartPixels::render(bar, 1);
        ChartPixels::keep(image, std::string("free-placement ") + (appearance == Appearance::dark ? "dark" : "light"));
        const QColor paper = QApplication::palette().color(QPalette::Window);
        const QColor secondary = TextStyles::color(Tone::secondary);
        const double expected = secondary.alphaF() * 0.3;
        // The strip is all "Free"; the fourth legend entry's swatch is "Free" too.
        const QWidget* strip = nullptr;
        std::vector<const QWidget*> swatches;
        for (const auto* child : bar.findChildren<QWidget*>()) {
            if (child->height() == 12 && child->width() > 300)
                strip = child;
            if (child->size() == QSize(9, 9))
                swatches.push_back(child);
        }
        ASSERT_NE(strip, nullptr);
        ASSERT_EQ(swatches.size(), 5u);
        for (const auto* part : { strip, swatches[3] }) {
            const QColor seen = image.pixelColor(part->mapTo(&bar, part->rect().center()));
            EXPECT_NEAR(ChartPixels::opacityOver(seen, paper, QColor(secondary.rgb())), expected, 0.03)
                << seen.name().toStdString() << " over " << paper.name().toStdString();
        }
    }
}

} // namespace
} // namespace tallyvane
