/*
 * Checks the usage and bandwidth faces in two ways: by the geometry the renderers report, in
 * points, and by scanning the pixels they draw. Expected text widths are measured with
 * MenuBarCanvas's own fonts and metrics, not written as numbers, so they follow the installed
 * font. hasColourIn and inkRows do the scanning, while input and decimalParts build the bandwidth
 * settings that the tests then vary. The fitted-font test changes the application-wide font, which
 * the other tests share, and puts it back.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include <QApplication>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/StatusItems/BandwidthMenuBarRenderer.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/MenuBarImageRenderer.h"
#include "Tallyvane/StatusItems/UsageStatusColor.h"

namespace tallyvane {
namespace {

using Options = MenuBarImageRenderer::Options;

// Looks only at the left edge and width of `points`, turned into pixels by the image's ratio, and
// scans the full height; callers can therefore pass a height of 0. At ratio 2, a band from 0 with
// width 12 covers columns 0 to 23. The right end is cut off at the image's edge but the left is
// not, so it must not be negative.
bool hasColourIn(const QImage& image, QRectF points, const QColor& colour)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(int(points.left() * ratio), 0, int(points.width() * ratio), image.height());
    for (int x = pixels.left(); x <= pixels.right() && x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            // Nearly opaque pixels within 19 of the colour in each channel count, which tolerates
            // small rounding differences but leaves out faint glyph edges.
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 20
                && std::abs(pixel.green() - colour.green()) < 20 && std::abs(pixel.blue() - colour.blue()) < 20)
                return true;
        }
    return false;
}

// Painted rows of an image: the first and one past the last, in pixels.
std::pair<int, int> inkRows(const QImage& image)
{
    // These start values make an image without ink give { height, 0 }: its end minus first is
    // negative, so the checks for a minimum line height fail on a blank picture.
    int first = image.height(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 100) {
                first = std::min(first, y);
                last = y;
            }
    return { first, last + 1 };
}

// The fitted font is kept by text, sizes, room and the application's font: each answer, kept or
// not, is the one a fresh search gives, also once the application's font changed under it.
TEST(MenuBarCanvas, FittedFontAnswersAsAFreshSearch)
{
    struct Step {
        const char* text;
        double largest;
        double width;
    };
    // Steps differ from one another in the text, the largest size or the width alone, such as
    // "23%" at 14 in 30 and then in 12. An answer kept under too few of these would come back for
    // the wrong step.
    const Step steps[] = { { "23%", 14, 30 }, { "23%", 14, 12 }, { "100%", 14, 12 }, { "23%", 10, 12 },
        { "100%", 14, 13 }, { "CPU 100%", 14, 12 } };
    const auto answers = [&](const char* when) {
        std::vector<std::optional<QFont>> all;
        for (const auto& step : steps) {
            const QString text = QString::fromUtf8(step.text);
            const auto kept = MenuBarCanvas::fittedFont(text, step.largest, 6, step.width);
            EXPECT_EQ(kept, MenuBarCanvas::searchFittedFont(text, step.largest, 6, step.width))
                << when << ": " << step.text << " in " << step.width;
            all.push_back(kept);
        }
        return all;
    };
    const QFont original = QApplication::font();
    const auto first = answers("first asked");
    EXPECT_EQ(answers("asked again"), first);
    QFont spaced = original;
    // Wider letter spacing makes the same text need more room at the same point size, so a font
    // kept from before the change no longer matches a fresh search.
    spaced.setLetterSpacing(QFont::PercentageSpacing, 160);
    QApplication::setFont(spaced);
    EXPECT_NE(answers("wider letters"), first) << "the change must move some answer";
    // The application font is shared by the whole process, so leaving it changed would also shift
    // the text widths measured in later tests.
    QApplication::setFont(original);
    EXPECT_EQ(answers("the font back"), first);
}

TEST(MenuBarImage, EmptyTextWithStatusIconIsJustTheSymbol)
{
    const Options options { UsageStatus::busy, MenuBarIconMode::statusIcon, MenuBarFontSize::regular };
    // The 5 points beside the 12-point symbol stay even though no text follows, which makes 17
    // points, or 34 px at ratio 2.
    EXPECT_EQ(MenuBarImageRenderer::geometry("", options).width, 12 + 5);
    const QImage image = MenuBarImageRenderer::image("", options, 2);
    EXPECT_EQ(image.width(), (12 + 5) * 2);
    EXPECT_TRUE(hasColourIn(image, QRectF(0, 0, 12, 0), usageStatusMenuBarColor(UsageStatus::busy, Qt::black)));
}

TEST(MenuBarImage, TwoLogosTenPointsApartAndTheWarningInRed)
{
    Options options;
    options.fontSize = MenuBarFontSize::small;
    options.labelStyle = MenuBarLabelStyle::icons;
    const auto g = MenuBarImageRenderer::geometry("C 45%  Cl! 90%", options);
    // A fatal check, because partStarts[1] is read below.
    ASSERT_EQ(g.partStarts.size(), 2u);
    EXPECT_EQ(g.logoSides, (std::vector<double> { 12, 12 }));
    const auto metrics = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(10, QFont::Medium));
    const double firstValue = std::ceil(metrics.horizontalAdvance("45%"));
    // The second entry starts after the first one's 12-point logo, a gap of 3, its value rounded
    // up to whole points, and the 10 points between entries.
    EXPECT_EQ(g.partStarts[1], 12 + 3 + firstValue + 10);
    const QImage image = MenuBarImageRenderer::image("C 45%  Cl! 90%", options, 1);
    const QColor red = systemColor(SystemColor::red);
    EXPECT_FALSE(hasColourIn(image, QRectF(0, 0, g.partStarts[1], 0), red));
    // Skipping 15 points passes the second entry's logo and gap (12 + 3), so the red has to be in
    // the value itself.
    EXPECT_TRUE(hasColourIn(image, QRectF(g.partStarts[1] + 15, 0, g.width - g.partStarts[1] - 15, 0), red));
}

// A panel's square slot: the wide image of three providers would shrink to a third of its height.
// The square face stacks two entries, the warning first and in red, and the icon-only face is the
// status symbol filling the slot.
TEST(MenuBarImage, TheSquareFaceStacksTwoEntriesWarningsFirst)
{
    Options options;
    const QColor red = systemColor(SystemColor::red);
    for (const double side : { 22.0, 24.0, 32.0, 48.0 }) {
        SCOPED_TRACE(side);
        // The warned entry comes last in the text, so finding its red in the top half shows that
        // it was moved ahead of the others.
        const auto image = MenuBarImageRenderer::squareImage("C 45%  Cl 30%  G! 90%", options, { side, side }, 2);
        ASSERT_EQ(image.deviceIndependentSize(), QSizeF(side, side));
        const int half = image.height() / 2;
        const QImage top = image.copy(0, 0, image.width(), half);
        const QImage bottom = image.copy(0, half, image.width(), half);
        EXPECT_TRUE(hasColourIn(top, QRectF(0, 0, side, 0), red)) << "the warning leads, in red";
        EXPECT_FALSE(hasColourIn(bottom, QRectF(0, 0, side, 0), red));
        const auto [topFirst, topEnd] = inkRows(top);
        const auto [bottomFirst, bottomEnd] = inkRows(bottom);
        // The text's own ink: where the panel's colour is unknown the frame rings it afterwards.
        EXPECT_GE(topEnd - topFirst, int(0.2 * side * 2) - 2) << "a legible line";
        // Both bounds are a fifth of the side in pixels, less 2 rows of slack: a side of 22 at
        // ratio 2 gives int(8.8) - 2 = 6 rows out of the 22 in each half.
        EXPECT_GE(bottomEnd - bottomFirst, int(0.2 * side * 2) - 2);
    }
    // The third entry is left to the tooltip: the face with it equals the face without it.
    EXPECT_EQ(MenuBarImageRenderer::squareImage("C 45%  Cl 30%  G 20%", options, { 22, 22 }, 1),
        MenuBarImageRenderer::squareImage("C 45%  Cl 30%", options, { 22, 22 }, 1));

    const Options iconOnly { UsageStatus::busy, MenuBarIconMode::statusIcon, MenuBarFontSize::regular };
    const auto symbol = MenuBarImageRenderer::squareImage("", iconOnly, { 22, 22 }, 1);
    const auto [first, end] = inkRows(symbol);
    // The wide face's symbol is the yardstick: if its ink took 12 rows, the square one would need
    // at least 17, since 1.4 × 12 = 16.8.
    const auto [wideFirst, wideEnd] = inkRows(MenuBarImageRenderer::image("", iconOnly, 1));
    EXPECT_GE(end - first, 1.4 * (wideEnd - wideFirst)) << "the symbol as large as the slot takes";
    EXPECT_TRUE(hasColourIn(symbol, QRectF(0, 0, 22, 0), usageStatusMenuBarColor(UsageStatus::busy, Qt::black)));
}

// No tool installed and none connected: every entry is stale and has no figure ("Cl! —  C! —"). Such
// an entry has no use to colour: not red (the unknown colour), in the wide and the square face, on a
// light and a dark panel; an incident of its provider still makes it red.
TEST(MenuBarImage, AnEntryWithoutAFigureIsRedOnlyWhenItsProviderWarns)
{
    const QColor red = systemColor(SystemColor::red);
    const std::string text = "Cl! \u2014  C! \u2014";
    for (const QColor& foreground : { QColor(Qt::black), QColor(Qt::white) }) {
        SCOPED_TRACE(foreground.name().toStdString());
        Options options;
        options.foreground = foreground;
        // Letters draw no logos, so a coloured pixel found below comes from the text.
        options.labelStyle = MenuBarLabelStyle::letters;
        const auto wide = MenuBarImageRenderer::image(text, options, 2);
        const auto square = MenuBarImageRenderer::squareImage(text, options, { 24, 24 }, 2);
        // This band reaches past the picture's right side; the scan stops at the edge, so the
        // whole face is covered.
        EXPECT_FALSE(hasColourIn(wide, QRectF(0, 0, wide.width(), 0), red));
        EXPECT_FALSE(hasColourIn(square, QRectF(0, 0, 24, 0), red));
        // Solid, in a tone of the panel's ink: a translucent or palette grey would sink into the plate.
        EXPECT_TRUE(
            hasColourIn(square, QRectF(0, 0, 24, 0), usageStatusMenuBarColor(UsageStatus::unknown, foreground)));
        // The unknown tone lies a tenth of the way to the opposite tone: black becomes about 26 in
        // each channel and white about 230. That is some 25 away from the foreground, just beyond
        // the 19 that hasColourIn accepts, so the two can be told apart here. A smaller fade would
        // break this check.
        EXPECT_FALSE(hasColourIn(square, QRectF(0, 0, 24, 0), foreground)) << "told apart from a figure";

        // The flags are indexed by the provider's enum value. Only Claude's is set, so the other
        // entry, equally stale and without a figure, must stay free of red.
        options.warnings[std::size_t(MenuBarEntryText::Provider::claude)] = true;
        const auto g = MenuBarImageRenderer::geometry(text, options);
        const auto incident = MenuBarImageRenderer::image(text, options, 2);
        EXPECT_TRUE(hasColourIn(incident, QRectF(0, 0, g.partStarts[1], 0), red)) << "Claude's incident";
        EXPECT_FALSE(hasColourIn(incident, QRectF(g.partStarts[1], 0, g.width - g.partStarts[1], 0), red));
    }
    // A stale entry that has a figure keeps its red.
    EXPECT_TRUE(hasColourIn(MenuBarImageRenderer::image("C! 45%", Options {}, 2), QRectF(0, 0, 200, 0), red));
}

TEST(MenuBarImage, BadgeWithIconsAndLettersWithout)
{
    Options icons;
    icons.labelStyle = MenuBarLabelStyle::icons;
    const auto badgeMetrics = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(8, QFont::DemiBold));
    const auto metrics = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(10, QFont::Medium));
    // Each text is rounded up on its own before the sum: widths of 10.2 and 20.3 would take 11 +
    // 21 = 32 points, where rounding their total would give 31.
    const double value = std::ceil(metrics.horizontalAdvance("12%"));
    // With icons the entry is the 12-point logo, a gap of 3, the badge in its smaller 8-point
    // font, a gap of 2 and the value.
    EXPECT_EQ(MenuBarImageRenderer::geometry("Cl:W! 12%", icons).width,
        12 + 3 + std::ceil(badgeMetrics.horizontalAdvance("W")) + 2 + value);
    Options letters = icons;
    letters.labelStyle = MenuBarLabelStyle::letters;
    const auto g = MenuBarImageRenderer::geometry("Cl:W! 12%", letters);
    // A part without a logo still has its place in the list, with side 0, so the list keeps one
    // side for each part.
    EXPECT_EQ(g.logoSides, std::vector<double> { 0 });
    // With letters the badge is no separate piece: "ClW" is measured as one label in the value's
    // font, followed by the gap of 3.
    EXPECT_EQ(g.width, std::ceil(metrics.horizontalAdvance("ClW")) + 3 + value);
    EXPECT_TRUE(hasColourIn(MenuBarImageRenderer::image("Cl:W! 12%", letters, 1),
        QRectF(std::ceil(metrics.horizontalAdvance("ClW")) + 3, 0, value, 0), systemColor(SystemColor::red)));
}

TEST(MenuBarImage, UnparseableTextIsDrawnWhole)
{
    // Neither text yields an entry, one for its unknown label and the other for having no value,
    // so each is measured as a single string without logo or gaps.
    const auto metrics = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(10, QFont::Medium));
    EXPECT_EQ(MenuBarImageRenderer::geometry("X 5%", {}).width, std::ceil(metrics.horizontalAdvance("X 5%")));
    EXPECT_EQ(MenuBarImageRenderer::geometry("OK", {}).width, std::ceil(metrics.horizontalAdvance("OK")));
    EXPECT_TRUE(hasColourIn(MenuBarImageRenderer::image("OK", {}, 1), QRectF(0, 0, 10, 0), Qt::black));
}

TEST(MenuBarImage, HeightFollowsTheFontButNeverBelowEighteen)
{
    for (auto size : { MenuBarFontSize::small, MenuBarFontSize::regular, MenuBarFontSize::large }) {
        Options options;
        options.fontSize = size;
        const auto metrics = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(pointSize(size), QFont::Medium));
        const double height = MenuBarImageRenderer::geometry("C 5%", options).height;
        EXPECT_GE(height, 18);
        EXPECT_GE(height, metrics.ascent() + metrics.descent() + 2);
        // This gives the exact rule behind the two bounds above: ascent and descent plus 2,
        // rounded up, but at least 18. A sum of 14.2 gives 17 and is raised to 18; a sum of 17.3
        // gives 20.
        EXPECT_EQ(height, std::max(std::ceil(metrics.ascent() + metrics.descent() + 2), 18.0));
    }
}

TEST(MenuBarImage, LogosExistForEveryProvider)
{
    using MenuBarEntryText::Provider;
    for (auto provider : { Provider::codex, Provider::claude, Provider::gemini, Provider::muse }) {
        // Drawn for 12 points at ratio 2, hence the 24 px sides expected below.
        const auto logo = MenuBarImageRenderer::logo(provider, 12, 2);
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->size(), QSize(24, 24));
        // Three sample points are added up because a logo may be hollow at any one of them; paint
        // at a single point is enough.
        EXPECT_GT(
            logo->pixelColor(12, 12).alpha() + logo->pixelColor(6, 6).alpha() + logo->pixelColor(12, 2).alpha(), 0);
    }
}

// Bytes or bits in decimal steps, as the bandwidth settings' formatter gives them.
BandwidthMenuBarRenderer::SpeedParts decimalParts(bool bits)
{
    // `bits` is captured by value because the returned function outlives this call.
    return [bits](double rate) {
        double value = bits ? rate * 8 : rate;
        static const char* bytes[] = { "B/s", "KB/s", "MB/s", "GB/s" };
        static const char* bitUnits[] = { "bps", "Kbps", "Mbps", "Gbps" };
        int step = 0;
        // Each step divides by 1000 and the count stops at the last unit, so larger rates keep
        // growing in giga. 2'500'000 bytes takes two steps to "2.5" and "MB/s"; in bits it is
        // first multiplied to 20'000'000 and gives "20.0" and "Mbps".
        while (value >= 1000 && step < 3) {
            value /= 1000;
            ++step;
        }
        return std::pair<std::string, std::string>(fmt::format("{:.1f}", value), bits ? bitUnits[step] : bytes[step]);
    };
}

// The common starting point of the bandwidth tests: 2.5 MB/s down and 40 KB/s up, in bytes. The
// two rates differ in figure and unit, so a swapped line shows. Settings not assigned here keep
// their defaults, and tests change single fields on the copy they get.
BandwidthMenuBarRenderer::Input input(
    BandwidthMenuBarRenderer::Metric metric, BandwidthMenuBarRenderer::Layout layout, double fontSize)
{
    BandwidthMenuBarRenderer::Input result;
    result.metric = metric;
    result.layout = layout;
    result.menuFontSize = fontSize;
    result.downloadRate = 2'500'000;
    result.uploadRate = 40'000;
    result.speedParts = decimalParts(false);
    return result;
}

using Metric = BandwidthMenuBarRenderer::Metric;
using Layout = BandwidthMenuBarRenderer::Layout;

TEST(BandwidthMenuBar, StackedBothDrawsUploadOnTopAtTwoThirdsOfTheFont)
{
    const BandwidthMenuBarRenderer renderer(input(Metric::both, Layout::stacked, 12));
    const auto g = renderer.geometry(22);
    // Two stacked lines take 0.66 of the menu font: 12 × 0.66 = 7.92.
    EXPECT_DOUBLE_EQ(g.fontSize, 7.92);
    ASSERT_EQ(g.lines.size(), 2u);
    EXPECT_EQ(g.lines[0].entry.arrow, "\u2191");
    EXPECT_EQ(g.lines[0].entry.number, "40.0");
    EXPECT_EQ(g.lines[1].entry.arrow, "\u2193");
    EXPECT_EQ(g.lines[1].entry.unit, "MB/s");
    EXPECT_LT(g.lines[0].top, g.lines[1].top);
    // Lines are one font size plus a point apart, rounded up: 8.92 becomes 9.
    EXPECT_EQ(g.lines[1].top - g.lines[0].top, std::ceil(7.92 + 1));
    EXPECT_GE(g.width + 6, 44);
    EXPECT_LE(g.width + 6, 110);

    // The scaled size is held between 4 and 10.5: a font of 20 would give 13.2 and is cut to 10.5,
    // while a font of 5 would give 3.3 and is raised to 4.
    EXPECT_EQ(BandwidthMenuBarRenderer(input(Metric::both, Layout::stacked, 20)).geometry(22).fontSize, 10.5);
    EXPECT_EQ(BandwidthMenuBarRenderer(input(Metric::both, Layout::stacked, 5)).geometry(22).fontSize, 4);
    // Stacked with one metric is an inline entry at the full size.
    EXPECT_EQ(BandwidthMenuBarRenderer(input(Metric::download, Layout::stacked, 12)).geometry(22).fontSize, 12);
}

TEST(BandwidthMenuBar, RatesStackInASquareSlotAsLargeAsItTakes)
{
    for (const qreal ratio : { 1.0, 2.0 }) {
        const BandwidthMenuBarRenderer both(input(Metric::both, Layout::inlined, 12));
        // Makes sure the case is worth testing: a wide face that fitted the slot already would not
        // show that the square one is laid out differently.
        ASSERT_GT(both.geometry(22).width, 22) << "the wide face would be scaled down into the slot";
        const auto image = both.stackedImage(QSizeF(22, 22), ratio, Qt::black);
        ASSERT_EQ(image.deviceIndependentSize(), QSizeF(22, 22)) << "the slot itself, never wider";
        const int half = image.height() / 2;
        QImage top = image.copy(0, 0, image.width(), half), bottom = image.copy(0, half, image.width(), half);
        const auto [topFirst, topEnd] = inkRows(top);
        const auto [bottomFirst, bottomEnd] = inkRows(bottom);
        // Four rows for each pixel of the ratio: 4 of the half's 11 rows at ratio 1, and 8 of 22
        // at ratio 2.
        EXPECT_GE(topEnd - topFirst, int(4 * ratio)) << "a line of each rate, legible";
        EXPECT_GE(bottomEnd - bottomFirst, int(4 * ratio));

        const auto one = BandwidthMenuBarRenderer(input(Metric::download, Layout::inlined, 12))
                             .stackedImage(QSizeF(22, 22), ratio, Qt::black);
        const auto [first, end] = inkRows(one);
        // Ink that starts above the middle row and ends below it belongs to a line crossing the
        // middle, not to one left in the upper or lower half.
        EXPECT_LT(first, half);
        EXPECT_GT(end, half) << "one line takes the middle of the whole height";
    }

    // Where there is room the arrow leads the figure, unless arrows are switched off: then the
    // figure alone is drawn, no smaller than beside an arrow.
    auto download = input(Metric::download, Layout::inlined, 12);
    const auto arrowed = BandwidthMenuBarRenderer(download).stackedImage(QSizeF(48, 48), 1, Qt::black);
    download.showMenuArrows = false;
    const auto bare = BandwidthMenuBarRenderer(download).stackedImage(QSizeF(48, 48), 1, Qt::black);
    // Equal pictures would mean that no arrow was drawn in the first, and the height comparison
    // below would then prove nothing.
    EXPECT_NE(bare, arrowed);
    const auto [arrowedFirst, arrowedEnd] = inkRows(arrowed);
    const auto [bareFirst, bareEnd] = inkRows(bare);
    // One row of slack, so that a rounding difference of a single pixel row does not fail the
    // comparison.
    EXPECT_GE(bareEnd - bareFirst, arrowedEnd - arrowedFirst - 1);
    EXPECT_GE(bareEnd - bareFirst, 12) << "the figure is still drawn, large (its own ink, without a ring)";
}

// The square face stacks upload above download, as the wide stacked face does, whichever layout
// was chosen: the narrow upload figure "1B" on top, the wide download figure "888B" below.
TEST(BandwidthMenuBar, TheSquareFaceStacksUploadAboveDownload)
{
    for (const auto layout : { Layout::inlined, Layout::stacked })
        for (const qreal ratio : { 1.0, 2.0 }) {
            SCOPED_TRACE(ratio);
            auto rates = input(Metric::both, layout, 12);
            rates.downloadRate = 888;
            rates.uploadRate = 1;
            // Arrows would add ink to both lines and blur the difference in width that tells the
            // two figures apart.
            rates.showMenuArrows = false;
            // Replaces the formatter so that the unit is the same for both rates and only the
            // digits differ: 888 is over 100 and gives "888", the upload of 1 gives "1".
            rates.speedParts
                = [](double rate) { return std::pair<std::string, std::string>(rate > 100 ? "888" : "1", "B/s"); };
            const auto image = BandwidthMenuBarRenderer(rates).stackedImage(QSizeF(30, 30), ratio, Qt::black);
            const int half = image.height() / 2;
            // Width in pixels from the leftmost to the rightmost inked column over a range of
            // rows, gaps between glyphs included.
            const auto inkWidth = [&](int from, int to) {
                int left = image.width(), right = -1;
                for (int y = from; y < to; ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (image.pixelColor(x, y).alpha() > 96) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                return right - left + 1;
            };
            const int top = inkWidth(0, half), bottom = inkWidth(half, image.height());
            // The lower line must be wider by more than 2 points, that is 2 px at ratio 1 and 4 px
            // at ratio 2, so an edge pixel cannot decide the order.
            EXPECT_LT(top, bottom - 2 * ratio) << "top " << top << " px wide, bottom " << bottom;
        }
}

TEST(BandwidthMenuBar, EntriesByMetric)
{
    using Entry = BandwidthMenuBarRenderer::MenuBarEntry;
    // The entry list has download first, the reverse of the stacked drawing, which puts upload on
    // top.
    EXPECT_EQ(BandwidthMenuBarRenderer(input(Metric::both, Layout::inlined, 12)).entries(),
        (std::vector<Entry> { { "\u2193", "2.5", "MB/s" }, { "\u2191", "40.0", "KB/s" } }));
    EXPECT_EQ(BandwidthMenuBarRenderer(input(Metric::upload, Layout::inlined, 12)).entries(),
        (std::vector<Entry> { { "\u2191", "40.0", "KB/s" } }));
    EXPECT_EQ(BandwidthMenuBarRenderer(input(Metric::total, Layout::inlined, 12)).entries(),
        (std::vector<Entry> { { "\u2195", "2.5", "MB/s" } }));
    // The sum above, 2'540'000, still reads "2.5" and would look the same with the download alone.
    // Here 600 + 500 = 1100 gives "1.1" and "KB/s", which neither rate gives by itself.
    auto sum = input(Metric::total, Layout::inlined, 12);
    sum.downloadRate = 600;
    sum.uploadRate = 500;
    EXPECT_EQ(BandwidthMenuBarRenderer(sum).entries(), (std::vector<Entry> { { "\u2195", "1.1", "KB/s" } }));
}

TEST(BandwidthMenuBar, ColumnsKeepTheWidthSteady)
{
    auto busy = input(Metric::both, Layout::inlined, 12);
    auto idle = busy;
    idle.downloadRate = 0;
    idle.uploadRate = 0;
    const double busyWidth = BandwidthMenuBarRenderer(busy).geometry(22).width;
    // An idle "0.0 B/s" is shorter text than the busy figures, yet the width must match: columns
    // are reserved for the figure and unit, so the item does not shift its neighbours as rates
    // change.
    EXPECT_EQ(BandwidthMenuBarRenderer(idle).geometry(22).width, busyWidth);
    auto bits = busy;
    // Both fields change together: the unit setting has to agree with the formatter that supplies
    // the words.
    bits.units = BandwidthMenuBarRenderer::Units::bits;
    bits.speedParts = decimalParts(true);
    const auto bitsGeometry = BandwidthMenuBarRenderer(bits).geometry(22);
    const auto bytesGeometry = BandwidthMenuBarRenderer(busy).geometry(22);
    EXPECT_NE(bitsGeometry.unitColumn, bytesGeometry.unitColumn);
    const auto metrics = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(12, QFont::Normal));
    // The unit column is the wider of "KB/s" and "MB/s", each rounded up, whatever unit is being
    // shown.
    EXPECT_EQ(bytesGeometry.unitColumn,
        std::ceil(metrics.horizontalAdvance("KB/s")) > std::ceil(metrics.horizontalAdvance("MB/s"))
            ? std::ceil(metrics.horizontalAdvance("KB/s"))
            : std::ceil(metrics.horizontalAdvance("MB/s")));
}

TEST(BandwidthMenuBar, ItemLengthStaysWithinItsLimits)
{
    struct Case {
        Metric metric;
        Layout layout;
        double fontSize;
        bool showIcon;
        bool arrows;
        double low;
        double high;
    };
    // Where low equals high, the case pins a limit exactly: inline lengths are held to 30 to 220
    // points and stacked ones to 44 to 110. Fonts of 1 and 60 points are there to push past those
    // ends. The 200-point stacked case has a range instead, because its font is cut to 10.5 before
    // the length is known.
    const std::vector<Case> cases {
        { Metric::download, Layout::inlined, 1, false, false, 30, 30 },
        { Metric::download, Layout::inlined, 12, true, true, 30, 220 },
        { Metric::both, Layout::inlined, 60, true, true, 220, 220 },
        { Metric::both, Layout::stacked, 1, false, false, 44, 44 },
        { Metric::both, Layout::stacked, 200, true, true, 44, 110 },
    };
    for (const auto& c : cases) {
        auto in = input(c.metric, c.layout, c.fontSize);
        in.showIcon = c.showIcon;
        in.showMenuArrows = c.arrows;
        const QImage image = BandwidthMenuBarRenderer(in).image(24, 2, Qt::black);
        const double length = BandwidthMenuBarRenderer::itemLength(image);
        EXPECT_GE(length, c.low) << c.fontSize;
        EXPECT_LE(length, c.high) << c.fontSize;
        // The height comes from the bar alone, 24 points at ratio 2, even with a 60 or 200-point
        // font.
        EXPECT_EQ(image.height(), 48);
    }
    // The bar is never thinner than 22 points.
    EXPECT_EQ(BandwidthMenuBarRenderer(input(Metric::both, Layout::inlined, 12)).geometry(16).height, 22);
}

TEST(BandwidthMenuBar, GaugeSitsBeforeTheFirstEntry)
{
    auto in = input(Metric::both, Layout::stacked, 12);
    in.showIcon = true;
    const auto g = BandwidthMenuBarRenderer(in).geometry(22);
    // Fatal, because the gauge is optional and is dereferenced below.
    ASSERT_TRUE(g.gauge);
    EXPECT_EQ(g.gauge->left(), 3);
    EXPECT_EQ(g.gauge->width(), std::ceil(7.92));
    // Only the first line makes room for the gauge: 3 points before it, 8 for its width (7.92
    // rounded up) and 3 after it put the text at 14. The second line starts at the usual margin of
    // 3.
    EXPECT_EQ(g.lines[0].x, std::ceil(7.92) + 6);
    EXPECT_EQ(g.lines[1].x, 3);
    const QImage image = BandwidthMenuBarRenderer(in).image(22, 1, QColor(255, 0, 0));
    EXPECT_TRUE(hasColourIn(image, *g.gauge, QColor(255, 0, 0)));
}

} // namespace
} // namespace tallyvane
