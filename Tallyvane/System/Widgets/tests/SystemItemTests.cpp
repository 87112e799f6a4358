// The system item's image, face and dropdown, its application icons and its settings panes, on a
// system monitor that reads a fake machine and process table under a manual clock.

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFontInfo>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "MeterCore/DesktopApplication.h"
#include "SystemCore/tests/MeasuredMemory.h"
#include "Tallyvane/Charts/IconThemeFallback.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemDropdownTexts.h"
#include "Tallyvane/System/Widgets/HelperSettings.h"
#include "Tallyvane/System/Widgets/SystemAppIcons.h"
#include "Tallyvane/System/Widgets/SystemMenuController.h"
#include "Tallyvane/System/Widgets/SystemMenuImage.h"
#include "Tallyvane/System/Widgets/SystemMenuPopover.h"
#include "Tallyvane/System/Widgets/SystemMenuSettings.h"
#include "Tallyvane/System/Widgets/tests/SystemHarness.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/PlatedFace.h"

#include <atomic>
#include <thread>

namespace tallyvane {
namespace {

constexpr double kGiB = 1024.0 * 1024 * 1024;

// Answers from a fixed list of running applications, counting the walks.
class FakeApplications final : public DesktopApplicationSource {
public:
    std::optional<DesktopApplication> running(std::int64_t) const override { return std::nullopt; }
    std::vector<DesktopApplication> running() const override
    {
        ++walks;
        walkThread = std::this_thread::get_id();
        return applications;
    }
    std::optional<DesktopApplication> installed(const std::string& fileName) const override
    {
        installedAsked.push_back(fileName);
        for (const auto& entry : entries) {
            if (entry.id == fileName)
                return entry;
        }
        return std::nullopt;
    }

    std::vector<DesktopApplication> applications; // running
    std::vector<DesktopApplication> entries; // installed
    mutable std::atomic<int> walks = 0;
    mutable std::thread::id walkThread;
    mutable std::vector<std::string> installedAsked;
};

std::vector<std::string> texts(const QWidget& root, const char* name)
{
    std::vector<std::string> result;
    for (const auto* label : root.findChildren<QLabel*>(QString::fromUtf8(name)))
        result.push_back(label->text().toStdString());
    return result;
}

std::string text(const QWidget& root, const char* name)
{
    const auto* label = root.findChild<QLabel*>(QString::fromUtf8(name));
    return label ? label->text().toStdString() : "<none>";
}

// ---- The image --------------------------------------------------------------------------------

SystemMenuFigures figures(SystemMenuStyle style)
{
    SystemMenuFigures result;
    result.style = style;
    result.cpu = 23;
    result.memory = 61;
    result.swap = 1.2 * kGiB;
    result.pressure = SystemMonitor::PressureLevel::normal;
    return result;
}

double textWidth(const std::string& text, double points = 12)
{
    const auto metrics = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(points, QFont::Medium));
    return std::ceil(metrics.horizontalAdvance(QString::fromStdString(text)));
}

bool painted(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha() > 0;
}

TEST(SystemMenuImage, WidthsOfTheThreeStylesAndOfTheirParts)
{
    auto compact = figures(SystemMenuStyle::compact);
    EXPECT_EQ(SystemMenuImage::width(compact), std::ceil(13 + 3 + textWidth("23%") + 8 + 13 + 3 + textWidth("61%")));
    compact.showsCPU = false;
    EXPECT_EQ(SystemMenuImage::width(compact), 13 + 3 + textWidth("61%"));
    compact.showsMemory = false;
    EXPECT_EQ(SystemMenuImage::width(compact), 0) << "neither figure: an empty image";

    auto graph = figures(SystemMenuStyle::graph);
    EXPECT_EQ(SystemMenuImage::width(graph), 50);
    graph.showsCPU = false;
    EXPECT_EQ(SystemMenuImage::width(graph), 5);

    const auto numbers = figures(SystemMenuStyle::numbers);
    EXPECT_EQ(SystemMenuImage::width(numbers),
        std::ceil(textWidth("CPU 23%") + 10 + textWidth("MEM") + 4 + 7 + 10 + textWidth("1.2G swap")));
}

// The widths of texts are kept by text and font: every width, measured before or not, is the one
// measured afresh, whatever the size and the application's font did in between.
TEST(SystemMenuImage, WidthsKeptFollowTheSizeAndTheApplicationFont)
{
    auto compact = figures(SystemMenuStyle::compact);
    const auto expected = [&](double points) {
        return std::ceil(points + 1 + 3 + textWidth("23%", points) + 8 + points + 1 + 3 + textWidth("61%", points));
    };
    const QFont original = QApplication::font();
    QFont spaced = original;
    spaced.setLetterSpacing(QFont::PercentageSpacing, 160);
    double previous = 0;
    for (const auto& [points, font] : { std::pair(12.0, original), std::pair(16.0, original), std::pair(12.0, original),
             std::pair(12.0, spaced), std::pair(12.0, original) }) {
        QApplication::setFont(font);
        compact.fontSize = points;
        const double width = SystemMenuImage::width(compact);
        EXPECT_EQ(width, expected(points)) << points << " points, spacing " << font.letterSpacing();
        EXPECT_NE(width, previous) << "each step must change the width";
        previous = width;
    }
    QApplication::setFont(original);
}

TEST(SystemMenuImage, GraphBarsFollowTheHistoryAndThePressureColour)
{
    auto graph = figures(SystemMenuStyle::graph);
    graph.cpuHistory = { 250, 0 }; // above 100 is drawn as 100; 0 keeps the 1.5-point stub
    const auto image = SystemMenuImage::draw(graph, Qt::black, 1);
    ASSERT_EQ(image.width(), 50);
    ASSERT_EQ(image.height(), 22);
    // Bar 14 (x 35) is the 250: 16 points high, from y 3 to 19 in the canvas's downward y.
    EXPECT_TRUE(painted(image, 35, 4));
    EXPECT_FALSE(painted(image, 35, 2));
    // Bar 15 (x 37.5) and the padded bar 0 stand 1.5 points above the bottom margin.
    EXPECT_TRUE(painted(image, 38, 18));
    EXPECT_FALSE(painted(image, 38, 16));
    EXPECT_TRUE(painted(image, 0, 18));
    EXPECT_FALSE(painted(image, 0, 16));
    // The memory bar: full height, in the level's colour.
    const auto green = systemColor(SystemColor::green);
    EXPECT_EQ(image.pixelColor(47, 10).rgb(), green.rgb());
    graph.pressure = SystemMonitor::PressureLevel::critical;
    EXPECT_EQ(SystemMenuImage::draw(graph, Qt::black, 1).pixelColor(47, 10).rgb(), systemColor(SystemColor::red).rgb());

    // Only memory shown: the bar starts at 0.
    graph.showsCPU = false;
    EXPECT_TRUE(painted(SystemMenuImage::draw(graph, Qt::black, 1), 2, 10));
}

// Whether any pixel of the rows [top, bottom) is painted; and whether one is in the colour.
bool paintedRows(const QImage& image, int top, int bottom, std::optional<QRgb> colour = std::nullopt)
{
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (painted(image, x, y) && (!colour || image.pixelColor(x, y).rgb() == *colour))
                return true;
    return false;
}

// The height in pixels of the rows [top, bottom) that hold dark ink (the black figures, not their
// light ring), or 0.
int inkHeight(const QImage& image, int top, int bottom)
{
    int first = -1;
    int last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const auto pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 160 && pixel.value() < 80) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}

// A tray's icon place may be taller than wide (trayer gives 22 x 46 in a 48-px panel): the swap
// line stays inside the width, not cut at the right edge.
TEST(SystemMenuImage, ANarrowSlotKeepsTheSwapInside)
{
    for (const QSizeF slot : { QSizeF(22, 46), QSizeF(22, 30), QSizeF(22, 20) }) {
        const auto image = SystemMenuImage::drawSquare(figures(SystemMenuStyle::numbers), Qt::black, 1, slot);
        const int right = image.width() - 1;
        int inkAtEdge = 0;
        for (int y = image.height() / 2; y < image.height(); ++y)
            inkAtEdge += image.pixelColor(right, y).alpha() > 160 && image.pixelColor(right, y).value() < 80;
        EXPECT_EQ(inkAtEdge, 0) << slot.width() << " x " << slot.height();
        EXPECT_GT(inkHeight(image, image.height() / 2, image.height()), 3) << "the swap is drawn";
    }
}

// The columns a face paints (any alpha), as the first and last device column; none: (-1, -1).
std::pair<int, int> inkColumns(const QImage& image)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (painted(image, x, y)) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return { first, last };
}

// A face leaves at least one clear device column at either side of the icon, the plate behind its
// ink reaching one pixel beyond it: a pressure bar drawn up to the right edge lost its rounded end
// and its plate in a 48-px panel (trayer's 22 x 46 place, or the 22-pt face a StatusNotifier host
// shows at 48 px).
TEST(SystemMenuImage, SquareFacesStayClearOfTheIconsEdges)
{
    const struct {
        QSizeF slot;
        qreal ratio;
    } places[] = { { { 22, 46 }, 1 }, { { 22, 22 }, 48.0 / 22 }, { { 22, 30 }, 1 }, { { 22, 20 }, 1 },
        { { 22, 22 }, 1 }, { { 22, 22 }, 2 } };
    for (const auto& place : places)
        for (const auto style : { SystemMenuStyle::graph, SystemMenuStyle::compact, SystemMenuStyle::numbers }) {
            SCOPED_TRACE(fmt::format("{} in {} x {} pt at {:.2f}", SystemMenuStyles::rawValue(style),
                place.slot.width(), place.slot.height(), place.ratio));
            auto shown = figures(style);
            shown.cpuHistory.assign(16, 100);
            const auto image = SystemMenuImage::drawSquare(shown, Qt::black, place.ratio, place.slot);
            const auto [left, right] = inkColumns(image);
            ASSERT_GE(left, 0) << "the face is drawn";
            EXPECT_GE(left, 1);
            EXPECT_LE(right, image.width() - 2)
                << "the face's ink reaches the right edge, " << image.width() << " px wide";
        }
}

// Each style's square face fills the slot and no more, and its figures stay as tall as the slot
// lets them be: a shrunken wide image would leave the percent about four pixels high at 22 px.
TEST(SystemMenuImage, EachStyleHasAFaceForASquareSlot)
{
    const auto green = systemColor(SystemColor::green).rgb();
    const auto red = systemColor(SystemColor::red).rgb();
    for (const double side : { 22.0, 24.0, 32.0, 48.0 })
        for (const qreal ratio : { 1.0, 2.0 }) {
            SCOPED_TRACE(fmt::format("{} pt at {}", side, ratio));
            const QSizeF slot(side, side);
            const int pixels = int(side * ratio);
            const int half = pixels / 2;
            // Text lines: each half holds a figure at least a quarter of the slot high (the ink of
            // the digits of one of two lines); the numbers style's swap beside its dot a sixth.
            for (const auto style : { SystemMenuStyle::compact, SystemMenuStyle::numbers }) {
                SCOPED_TRACE(std::string(SystemMenuStyles::rawValue(style)));
                const double lower = style == SystemMenuStyle::compact ? 0.25 : 1.0 / 6;
                auto stacked = figures(style);
                const auto image = SystemMenuImage::drawSquare(stacked, Qt::black, ratio, slot);
                ASSERT_EQ(image.deviceIndependentSize(), slot) << "the slot itself, never wider";
                EXPECT_GE(inkHeight(image, 0, half), int(pixels * 0.25)) << "the CPU line above";
                EXPECT_GE(inkHeight(image, half, pixels), int(pixels * lower)) << "the memory line below";
                EXPECT_FALSE(paintedRows(image, 0, half, green));
                if (style == SystemMenuStyle::numbers) {
                    EXPECT_TRUE(paintedRows(image, half, pixels, green)) << "the pressure dot below";
                }
                stacked.showsCPU = false;
                const auto memoryOnly = SystemMenuImage::drawSquare(stacked, Qt::black, ratio, slot);
                EXPECT_GT(inkHeight(memoryOnly, 0, half), 0) << "one line, in the middle of the slot";
                EXPECT_GT(inkHeight(memoryOnly, half, pixels), 0);
                stacked.showsMemory = false;
                EXPECT_FALSE(paintedRows(SystemMenuImage::drawSquare(stacked, Qt::black, ratio, slot), 0, pixels));
            }

            // The graph: full readings reach the top margin, idle ones stay at the bottom; the
            // pressure bar stands at the right in its level's colour.
            auto graph = figures(SystemMenuStyle::graph);
            graph.cpuHistory.assign(16, 100);
            const auto busy = SystemMenuImage::drawSquare(graph, Qt::black, ratio, slot);
            ASSERT_EQ(busy.deviceIndependentSize(), slot);
            const int top = int(std::ceil(pixels * 0.15));
            const auto blackIn = [&](const QImage& image, int y) {
                for (int x = 0; x < pixels / 2; ++x)
                    if (image.pixelColor(x, y).alpha() > 160 && image.pixelColor(x, y).value() < 80)
                        return true;
                return false;
            };
            EXPECT_TRUE(blackIn(busy, top));
            const int insideBar = int((side - 2) * ratio) - 1;
            EXPECT_EQ(busy.pixelColor(insideBar, half).rgb(), green);
            graph.cpuHistory.assign(16, 0);
            graph.pressure = SystemMonitor::PressureLevel::critical;
            const auto idle = SystemMenuImage::drawSquare(graph, Qt::black, ratio, slot);
            EXPECT_FALSE(blackIn(idle, top));
            EXPECT_FALSE(blackIn(idle, half));
            EXPECT_TRUE(blackIn(idle, pixels - int(std::round(side * 0.1) * ratio) - 1)) << "idle bars keep a stub";
            EXPECT_EQ(idle.pixelColor(insideBar, half).rgb(), red);
            // The bars follow the latest readings: the newest, busy, is the rightmost bar.
            graph.cpuHistory.back() = 100;
            const auto latest = SystemMenuImage::drawSquare(graph, Qt::black, ratio, slot);
            int leftmostTall = pixels;
            for (int x = pixels - 1; x >= 0; --x)
                if (latest.pixelColor(x, top).alpha() > 160 && latest.pixelColor(x, top).value() < 80)
                    leftmostTall = x;
            EXPECT_LT(leftmostTall, pixels) << "the busy bar is drawn";
            EXPECT_GT(leftmostTall, half) << "only the rightmost bar is tall";
        }
}

// At 22 px every figure keeps digits about 6 px high (the ink of one line of two, drawn at 4x), in
// a wide desktop font and a narrow one: a percent sign or unit that would shrink a three-digit
// figure below that is left out; the tooltip carries the whole text.
// In the panel the plate rings all of each style's ink, three-digit figures and full bars included,
// at every slot, ratio and ink.
TEST(SystemMenuImage, ThePlateRingsAllOfEachStylesInkInThePanel)
{
    for (const auto style : { SystemMenuStyle::graph, SystemMenuStyle::compact, SystemMenuStyle::numbers }) {
        auto shown = figures(style);
        shown.cpu = 100;
        shown.memory = 24;
        shown.cpuHistory.assign(16, 100);
        const DrawnFaceItem item([shown](const StatusItemContext& context) {
            return SystemMenuImage::drawSquare(shown, context.foreground, context.pixelRatio, context.slot);
        });
        expectThePlateRingsAllInk(item, std::string(SystemMenuStyles::rawValue(style)));
    }
}

TEST(SystemMenuImage, FiguresOfThreeDigitsStayLegibleInA22PixelSlot)
{
    struct Case {
        SystemMenuStyle style;
        double cpu;
        double memory;
        double swapGiB;
    };
    const QFont original = QApplication::font();
    for (const char* family : { "DejaVu Sans", "Nimbus Sans" }) {
        QApplication::setFont(QFont(QString::fromLatin1(family)));
        for (const Case& face : { Case { SystemMenuStyle::compact, 100, 12, 0 },
                 Case { SystemMenuStyle::compact, 12, 100, 0 }, Case { SystemMenuStyle::numbers, 100, 50, 0 },
                 Case { SystemMenuStyle::numbers, 12, 50, 1.2 }, Case { SystemMenuStyle::numbers, 7, 50, 12.3 } }) {
            auto stacked = figures(face.style);
            stacked.cpu = face.cpu;
            stacked.memory = face.memory;
            stacked.swap = face.swapGiB * kGiB;
            const std::string name = fmt::format("22px {} {} {} {} {}",
                QFontInfo(QApplication::font()).family().toStdString(), SystemMenuStyles::rawValue(face.style),
                stacked.cpuText(), stacked.memoryText(), stacked.swapText());
            SCOPED_TRACE(name);
            const auto image = SystemMenuImage::drawSquare(stacked, Qt::black, 4, QSizeF(22, 22));
            EXPECT_GE(inkHeight(image, 0, 44), 24) << "the CPU line";
            EXPECT_GE(inkHeight(image, 44, 88), 24) << "the memory line";
            for (const auto& [look, panel, ink] : { std::tuple("light", QColor(236, 236, 236), QColor(Qt::black)),
                     std::tuple("dark", QColor(40, 40, 42), QColor(Qt::white)) }) {
                QImage shown(88, 88, QImage::Format_ARGB32);
                shown.setDevicePixelRatio(4);
                shown.fill(panel);
                QPainter painter(&shown);
                painter.drawImage(QPointF(0, 0), SystemMenuImage::drawSquare(stacked, ink, 4, QSizeF(22, 22)));
                painter.end();
                ChartPixels::keep(shown, name + " " + look);
            }
        }
    }
    QApplication::setFont(original);
}

// What a line of a stacked face shows, told from its pixels: the one of `texts`, and its size, that
// drawn centred in the line's part of the slot as the faces draw their lines gives the very same
// pixels (the largest such size: sizes a pixel apart can draw alike); none when no text at any size
// does.
struct ShownLine {
    QString text;
    double points = 0;
};

std::optional<ShownLine> shownLine(const QImage& face, const QRectF& line, std::initializer_list<QString> texts)
{
    const qreal ratio = face.devicePixelRatio();
    const QRect pixels(0, int(line.top() * ratio), face.width(), int(line.height() * ratio));
    const QImage shown = face.copy(pixels);
    for (const auto& text : texts)
        for (double points = 30; points >= 4; points -= 0.5) {
            QImage drawn = MenuBarCanvas::make(face.deviceIndependentSize(), ratio);
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            MenuBarCanvas::drawCentred(
                painter, line, text, MenuBarCanvas::systemFont(points, QFont::DemiBold), Qt::black);
            painter.end();
            if (drawn.copy(pixels) == shown)
                return ShownLine { text, points };
        }
    return std::nullopt;
}

// The compact face's two lines read as one kind of figure: both with their percent sign or, where
// keeping it would shrink a figure below its size in a 22-px slot, both without; a slot larger than
// another keeps every sign the smaller one shows. At 24 px "98" over "8%" lost the sign the 22-px
// face kept.
TEST(SystemMenuImage, TheCompactFacesLinesKeepTheirSignsAlikeInEverySlot)
{
    const double legible = MenuBarCanvas::stackedFontSize(22);
    for (const auto& [cpu, memory] : { std::pair(99.0, 9.0), std::pair(100.0, 9.0), std::pair(9.0, 100.0) }) {
        auto compact = figures(SystemMenuStyle::compact);
        compact.cpu = cpu;
        compact.memory = memory;
        const std::array<QString, 2> percents { QString::fromStdString(compact.cpuText()),
            QString::fromStdString(compact.memoryText()) };
        std::array<bool, 2> signedBefore {};
        for (const double side : { 22.0, 24.0, 26.0, 32.0, 48.0 }) {
            SCOPED_TRACE(fmt::format("{} over {} at {} px", compact.cpuText(), compact.memoryText(), side));
            const QImage face = SystemMenuImage::drawSquare(compact, Qt::black, 2, QSizeF(side, side));
            std::array<bool, 2> signs {};
            for (std::size_t i = 0; i < 2; ++i) {
                const auto line = shownLine(
                    face, QRectF(0, double(i) * side / 2, side, side / 2), { percents[i], percents[i].chopped(1) });
                ASSERT_TRUE(line) << "line " << i << " shows " << percents[i].toStdString()
                                  << " with or without its sign";
                EXPECT_GE(line->points, legible) << line->text.toStdString();
                signs[i] = line->text.endsWith(QLatin1Char('%'));
                EXPECT_TRUE(signs[i] || !signedBefore[i])
                    << line->text.toStdString() << ": a smaller slot showed the sign";
            }
            EXPECT_EQ(signs[0], signs[1]) << "one line with its sign, the other without";
            signedBefore = signs;
        }
    }
}

TEST(SystemMenuImage, CompactMemoryTurnsToThePressureColourOnlyUnderPressure)
{
    auto compact = figures(SystemMenuStyle::compact);
    const auto countOrange = [](const QImage& image) {
        const auto orange = systemColor(SystemColor::orange);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const auto pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255 && std::abs(pixel.hue() - orange.hue()) <= 3 && pixel.saturation() > 150)
                    ++count;
            }
        return count;
    };
    EXPECT_EQ(countOrange(SystemMenuImage::draw(compact, Qt::black, 2)), 0);
    compact.pressure = SystemMonitor::PressureLevel::warning;
    const auto pressured = SystemMenuImage::draw(compact, Qt::black, 2);
    EXPECT_GT(countOrange(pressured), 20) << "the memory chip and its percent are orange";
    // The CPU part keeps the panel's colour: its symbol is black.
    int cpuInk = 0;
    for (int y = 0; y < pressured.height(); ++y)
        for (int x = 0; x < 26; ++x)
            cpuInk += pressured.pixelColor(x, y).alpha() > 200 && pressured.pixelColor(x, y).value() < 40;
    EXPECT_GT(cpuInk, 20) << "the CPU chip symbol is drawn and tinted";
}

// Each image's symbol is in the colour and at the pixel ratio of that image, whichever images came
// before it: every pixel of ink in the CPU chip's square has the panel's colour.
TEST(SystemMenuImage, SymbolsTakeTheColourAndRatioOfEachImage)
{
    auto compact = figures(SystemMenuStyle::compact);
    compact.showsMemory = false;
    const std::vector<std::pair<QColor, qreal>> draws { { Qt::black, 2 }, { Qt::white, 2 }, { Qt::black, 1 },
        { QColor(200, 30, 40), 2 }, { Qt::black, 2 }, { Qt::white, 1 } };
    for (const auto& [colour, ratio] : draws) {
        const auto image = SystemMenuImage::draw(compact, colour, ratio);
        int ink = 0;
        int stray = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < int(13 * ratio); ++x) {
                const auto pixel = image.pixelColor(x, y);
                if (pixel.alpha() >= 128) {
                    ++ink;
                    const int off = std::max({ std::abs(pixel.red() - colour.red()),
                        std::abs(pixel.green() - colour.green()), std::abs(pixel.blue() - colour.blue()) });
                    stray += off > 24;
                }
            }
        EXPECT_GT(ink, int(5 * ratio * ratio)) << colour.name().toStdString() << " at " << ratio;
        EXPECT_EQ(stray, 0) << colour.name().toStdString() << " at " << ratio;
    }
}

// ---- The item ---------------------------------------------------------------------------------

class SystemItemTest : public SystemHarness {
protected:
    void SetUp() override
    {
        SystemHarness::SetUp();
        applications = std::make_shared<FakeApplications>();
        icons = std::make_unique<SystemAppIcons>(applications, clock);
        item = std::make_unique<SystemMenuController>(SystemMenuController::Services { .monitor = makeMonitor(),
            .preferences = *preferences,
            .defaults = *defaults,
            .icons = *icons,
            .clock = clock });
    }
    void TearDown() override
    {
        item.reset();
        SystemHarness::TearDown();
    }
    // The dropdown shown under an item at the top right, with the system page, refitted as it asks.
    SystemMenuPopover* openWith(StatusDropdown& dropdown)
    {
        StatusDropdownHooks hooks;
        hooks.onResize = [&dropdown] { QTimer::singleShot(0, &dropdown, [&dropdown] { dropdown.refit(); }); };
        auto* page = new SystemMenuPopover(
            { .monitor = *monitor, .defaults = *defaults, .icons = *icons, .clock = clock }, hooks);
        dropdown.setContent(page);
        dropdown.place(QRect(900, 0, 24, 24), QPoint(910, 10));
        dropdown.show();
        return page;
    }
    // The dropdown opened on a desktop application kept busy for 20 s, listed among the top apps.
    SystemMenuPopover* openOnBusyRenderer(StatusDropdown& dropdown)
    {
        addProcess(200, 1, "renderer", clock.now() - Seconds(3600), 1u << 29);
        table->cgroups[200] = std::string(kAppSlice) + "app-org.example.Renderer-4.scope";
        auto* page = openWith(dropdown);
        monitor->start(false);
        keepBusy(200, 20);
        return page;
    }
    void keepBusy(std::int32_t pid, double seconds)
    {
        for (double passed = 0; passed < seconds; passed += 0.5) {
            table->spend(pid, 100'000'000);
            run(0.5);
        }
    }
    static constexpr const char* kAppSlice = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
    StatusItemContext context() const
    {
        return { .pixelRatio = 1, .foreground = Qt::black, .nowUnixSeconds = unixSeconds(clock.now()) };
    }

    std::shared_ptr<FakeApplications> applications;
    std::unique_ptr<SystemAppIcons> icons;
    std::unique_ptr<SystemMenuController> item;
};

TEST_F(SystemItemTest, ShowsTheMonitorsFiguresAndRedrawsOnlyOnChange)
{
    EXPECT_EQ(item->id(), "system");
    EXPECT_FALSE(item->hasContextMenu());
    EXPECT_FALSE(item->visible()) << "off on a fresh installation";
    preferences->setVisible(true);
    EXPECT_TRUE(item->visible());

    monitor->start(false);
    settle();
    run(10.5);
    const auto face = item->render(context());
    EXPECT_EQ(face.toolTip.toStdString(),
        "System\nCPU 25% (30-second average)\nMemory 63% used \u00b7 pressure Normal \u00b7 1.2 GB swap");
    EXPECT_EQ(face.image.height(), 22);

    StatusItemTray tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = clock });
    tray.add(*item);
    tray.update();
    const int drawn = tray.drawCount();
    run(5.5); // another pass with the same figures
    tray.update();
    EXPECT_EQ(tray.drawCount(), drawn) << "an unchanged signature draws nothing";
    machine->set(500, PressureStall { 15, 0 });
    run(40); // the 30-s average moves to 50 %; the pressure turns to warning
    tray.update();
    EXPECT_EQ(tray.drawCount(), drawn + 1);
    EXPECT_EQ(tray.trayIcon("system")->toolTip().toStdString(),
        "System\nCPU 50% (30-second average)\nMemory 63% used \u00b7 pressure Warning \u00b7 1.2 GB swap");
    EXPECT_EQ(monitor->pressure(), "Warning");

    // Monitoring off: the CPU is missing though the readings are still kept.
    monitor->setEnabled(false);
    EXPECT_FALSE(monitor->recentCPU().empty());
    EXPECT_EQ(item->figures(context()).cpuText(), "\u2014");
    EXPECT_NE(item->renderKey(context()).find("|-1|"), std::string::npos);
    tray.tearDown();
}

// The dropdown members act on the item's own dropdown through the tray, and only while the item
// is in the panel.
TEST_F(SystemItemTest, TheDropdownMembersOpenCloseAndFitTheItemsDropdown)
{
    StatusItemTray tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = clock });
    SystemMenuController controller({ .monitor = *monitor,
        .preferences = *preferences,
        .defaults = *defaults,
        .icons = *icons,
        .clock = clock,
        .tray = &tray });
    tray.add(controller);
    tray.update();
    EXPECT_EQ(controller.button(), nullptr) << "hidden on a fresh installation";
    controller.togglePopover();
    EXPECT_EQ(tray.popup("system"), nullptr) << "no dropdown without the item in the panel";

    preferences->setVisible(true);
    tray.update();
    ASSERT_NE(controller.button(), nullptr);
    EXPECT_EQ(controller.button(), tray.trayIcon("system"));
    controller.togglePopover();
    ASSERT_NE(tray.popup("system"), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return tray.popup("system") && tray.popup("system")->isVisible(); }));
    auto* dropdown = tray.popup("system");
    const int fitted = dropdown->height();
    ASSERT_GT(fitted, 40);
    dropdown->resize(dropdown->width(), 40);
    controller.fitPopover();
    EXPECT_EQ(dropdown->height(), fitted) << "fitted to its content again";
    controller.closePopover();
    EXPECT_TRUE(pumpUntil([&] { return !tray.popup("system") || !tray.popup("system")->isVisible(); }));
    tray.tearDown();
}

// Swap is in every tooltip but drawn only in the numbers style: in the others a change of it gives
// a new tooltip with the image as it was, not drawn again (so the panel is sent the tooltip only).
TEST_F(SystemItemTest, ATooltipOnlyChangeKeepsTheImage)
{
    monitor->start(false);
    settle();
    run(90); // the graph's sixteen readings, all alike
    for (const auto style : SystemMenuStyles::all) {
        SCOPED_TRACE(std::string(SystemMenuStyles::rawValue(style)));
        preferences->setStyle(style);
        const auto before = item->render(context());
        const auto keyBefore = item->renderKey(context());
        run(6);
        EXPECT_EQ(item->renderKey(context()), keyBefore) << "the same figures, nothing to send";
        machine->info["SwapFree"] -= FakeMachine::kGiB / 2;
        run(6); // the next pass, landed
        EXPECT_NE(item->renderKey(context()), keyBefore) << "a new tooltip is sent";
        const auto after = item->render(context());
        EXPECT_NE(after.toolTip, before.toolTip);
        EXPECT_EQ(after.image.cacheKey() != before.image.cacheKey(), style == SystemMenuStyle::numbers);
    }
}

TEST_F(SystemItemTest, EachStyleFitsTheSlotThePanelGives)
{
    monitor->start(false);
    settle();
    run(10.5);
    for (const auto style : SystemMenuStyles::all) {
        SCOPED_TRACE(std::string(SystemMenuStyles::rawValue(style)));
        preferences->setStyle(style);
        auto panel = context();
        panel.slot = QSizeF(400, 22);
        const auto wide = item->render(panel).image;
        EXPECT_GT(wide.deviceIndependentSize().width(), 22) << "a panel with room takes the whole line";
        EXPECT_EQ(wide.deviceIndependentSize().width(), SystemMenuImage::width(item->figures(panel)));
        panel.slot = QSizeF(24, 24);
        const auto square = item->render(panel).image;
        EXPECT_EQ(square.deviceIndependentSize(), QSizeF(24, 24)) << "a tray's square: a face made for it";
        EXPECT_EQ(square, SystemMenuImage::drawSquare(item->figures(panel), Qt::black, 1, panel.slot));
    }
}

// No pane offers a text size: one stored by an earlier version is not read, and every face, on a
// dark panel and on a light one, draws as at the default 12 points.
TEST_F(SystemItemTest, AStoredTextSizeLeavesTheFaceAsDrawnByDefault)
{
    monitor->start(false);
    settle();
    run(10.5);
    for (const auto style : SystemMenuStyles::all) {
        preferences->setStyle(style);
        for (const QColor ink : { QColor(Qt::black), QColor(Qt::white) }) {
            SCOPED_TRACE(std::string(SystemMenuStyles::rawValue(style)) + " " + ink.name().toStdString());
            auto panel = context();
            panel.foreground = ink;
            panel.slot = QSizeF(400, 22);
            preferences->setFontSize(SystemMenuPreferences::kDefaultFontSize);
            const QImage standard = item->render(panel).image;
            preferences->setFontSize(SystemMenuPreferences::kMaximumFontSize);
            EXPECT_EQ(item->figures(panel).fontSize, SystemMenuPreferences::kDefaultFontSize);
            const QImage drawn = item->render(panel).image;
            EXPECT_EQ(drawn.width(), standard.width());
            EXPECT_TRUE(drawn == standard) << "the stored size changed the drawn pixels";
        }
    }
}

// The face, the tooltip and the dropdown's bar from one reading of the kernel sampled through the
// monitor: each is what free(1) calls used, 18.8 % of the measured machine.
TEST_F(SystemItemTest, MemoryOfAMeasuredReadingIsWhatFreeCallsUsed)
{
    machine->info = MeasuredMemory::info;
    monitor->start(false);
    settle();
    run(10.5);
    const auto figures = item->figures(context());
    EXPECT_EQ(figures.memoryText(), "19%");
    EXPECT_NE(figures.toolTip().find("Memory 19% used"), std::string::npos) << figures.toolTip();
    EXPECT_NE(item->render(context()).toolTip.toStdString().find("Memory 19% used"), std::string::npos);
    const auto bar = SystemDropdownTexts::memoryComposition(monitor->latest(), 0);
    EXPECT_DOUBLE_EQ(bar.remainder + bar.compressed + bar.wired, MeasuredMemory::kUsedBytes);
}

// ---- The dropdown -----------------------------------------------------------------------------

TEST_F(SystemItemTest, DropdownTilesListAndChipsFollowTheMonitor)
{
    int resized = 0;
    StatusDropdownHooks hooks;
    hooks.onResize = [&resized] { ++resized; };
    SystemMenuPopover page({ .monitor = *monitor, .defaults = *defaults, .icons = *icons, .clock = clock }, hooks);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    EXPECT_EQ(page.width(), 320);
    EXPECT_EQ(text(page, "cpuFigure"), "\u2014");
    EXPECT_EQ(text(page, "cpuCaption"), " ");
    EXPECT_EQ(text(page, "pressureLevel"), "\u2014");
    EXPECT_EQ(text(page, "emptyList"), "Reading apps\u2026");
    auto* footer = page.findChild<MenuFooter*>();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->refreshButton()->text(), "Waiting for a reading");

    monitor->start(false);
    settle();
    run(20.5);
    EXPECT_EQ(text(page, "cpuFigure"), "25%");
    EXPECT_EQ(text(page, "cpuCaption"), "2.0 of 8 cores");
    EXPECT_EQ(text(page, "pressureLevel"), "Normal");
    EXPECT_EQ(text(page, "memoryCaption"), "1.2 GB swap \u00b7 16 GB");
    std::vector<std::string> chips;
    for (const auto* chip : page.findChildren<MenuChip*>())
        chips.push_back(
            fmt::format("{}{}", chip->text().toStdString(), chip->tone() == ChipTone::warn ? " (warn)" : ""));
    EXPECT_EQ(chips, std::vector<std::string> { "Disk 20 GB free (warn)" }) << "no battery, no battery chip";
    // The machine is 2 cores busy, its one readable process half a core: the rest is shown as
    // the share of processes too short-lived to be read.
    EXPECT_EQ(texts(page, "appName"), (std::vector<std::string> { "Short-lived processes", "Command-line tools" }));
    EXPECT_EQ(texts(page, "appLabel"), (std::vector<std::string> { "150%", "50%" }));
    EXPECT_GT(resized, 0);

    // The memory list: stored at once, labels in gigabytes.
    auto* picker = page.findChild<MenuSegments*>("topListPicker");
    ASSERT_NE(picker, nullptr);
    picker->group()->buttons().at(1)->click();
    EXPECT_EQ(defaults->text("system.menu.topList"), "memory");
    EXPECT_FALSE(page.listsByCPU());
    EXPECT_EQ(texts(page, "appName"), std::vector<std::string> { "Command-line tools" });
    EXPECT_EQ(texts(page, "appLabel"), std::vector<std::string> { "1.0 GB" });
    defaults->set("system.menu.topList", { std::string("anything") });
    EXPECT_FALSE(page.listsByCPU());

    monitor->setEnabled(false);
    EXPECT_EQ(text(page, "cpuFigure"), "\u2014");
    EXPECT_EQ(text(page, "cpuCaption"), " ");
}

// A dropdown is kept between openings: hidden, it builds nothing as the monitor reads, and shows
// the latest figures the moment it is shown again.
TEST_F(SystemItemTest, AHiddenDropdownWaitsForItsShowingToTakeTheNewFigures)
{
    SystemMenuPopover page({ .monitor = *monitor, .defaults = *defaults, .icons = *icons, .clock = clock }, {});
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    monitor->start(false);
    settle();
    run(20.5);
    ASSERT_EQ(text(page, "cpuFigure"), "25%");

    page.hide();
    const auto* figure = page.findChild<QLabel*>("cpuFigure");
    machine->set(500, PressureStall { 15, 0 });
    run(40);
    EXPECT_EQ(page.findChild<QLabel*>("cpuFigure"), figure) << "rebuilt while hidden";
    EXPECT_EQ(text(page, "cpuFigure"), "25%");

    page.show();
    EXPECT_EQ(text(page, "cpuFigure"), "50%");
    EXPECT_EQ(text(page, "pressureLevel"), "Warning");
}

// The tiles row is held at its content's height: a host that gives the page more height than it
// asks for (a dropdown that has not shrunk yet, an exported image) leaves no empty space inside
// the tiles, which end 10 points below their lowest line.
TEST_F(SystemItemTest, TheTilesRowKeepsItsContentsHeight)
{
    SystemMenuPopover page({ .monitor = *monitor, .defaults = *defaults, .icons = *icons, .clock = clock }, {});
    monitor->start(false);
    run(20.5);
    for (const int extra : { 0, 120 }) {
        page.resize(320, page.sizeHint().height() + extra);
        page.show();
        QApplication::processEvents();
        const auto tiles = page.findChildren<MenuTile*>();
        ASSERT_EQ(tiles.size(), 2);
        int lowest = 0;
        for (const auto* tile : tiles)
            for (const auto* child : tile->findChildren<QWidget*>())
                if (child->isVisible())
                    lowest = std::max(lowest, child->mapTo(tile, QPoint(0, child->height())).y());
        for (const auto* tile : tiles)
            EXPECT_EQ(tile->height(), lowest + 10) << "with " << extra << " points to spare";
    }
}

// The CPU figure and the pressure level are 22 points in a 13-point body, light and dark: the
// drawn height of their first capital or figure is the cap height of that size. The level's word
// reads at 4.5:1 on its tile.
TEST_F(SystemItemTest, TheTileFiguresAreTwentyTwoPointsTall)
{
    monitor->start(false);
    run(20.5);
    const QPalette original = QApplication::palette();
    QPalette dark(QColor(50, 50, 50), QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    for (const bool isDark : { false, true }) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(isDark ? dark : original);
        SystemMenuPopover page({ .monitor = *monitor, .defaults = *defaults, .icons = *icons, .clock = clock }, {});
        page.resize(320, page.sizeHint().height());
        page.show();
        QApplication::processEvents();
        QImage image(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        const QColor background = page.palette().color(QPalette::Window);
        image.fill(background);
        page.render(&image);
        ChartPixels::keep(image, std::string("system-dropdown ") + (isDark ? "dark" : "light"));
        for (const char* name : { "cpuFigure", "pressureLevel" }) {
            const auto* figure = page.findChild<QLabel*>(QString::fromUtf8(name));
            ASSERT_NE(figure, nullptr) << name;
            ASSERT_TRUE(figure->text() == "25%" || figure->text() == "Normal") << figure->text().toStdString();
            const auto ink = DrawnText::inkRows(image, 2, page, *figure, 1, background);
            ASSERT_GE(ink.first, 0) << name;
            EXPECT_NEAR(ink.second - ink.first + 1, DrawnText::capHeight(22, 2), 3) << name;
        }
        // The level's word, in its colour, reads on its tile.
        const auto* level = page.findChild<QLabel*>(QStringLiteral("pressureLevel"));
        const QRect area(level->mapTo(&page, QPoint(0, 0)) * 2, level->size() * 2);
        const QImage word = image.copy(area);
        const QColor tile = commonestColour(word);
        EXPECT_GE(strongestInkContrast(word, tile), 4.5) << "on " << tile.name().toStdString();
    }
    QApplication::setPalette(original);
}

// The CPU sparkline places each reading at its time: monitoring stopped for ten minutes leaves a
// stretch as wide as the pause, crossed by one slope, instead of drawing the readings on either
// side as if they were five seconds apart. Under the line lies the orange at 0.2. Light and dark.
TEST_F(SystemItemTest, TheCPUSparklineSpacesReadingsByTheirTime)
{
    monitor->start(false);
    settle();
    run(20.5); // a quarter of the machine busy
    monitor->stop();
    settle();
    clock.advance(Seconds(600));
    settle();
    machine->set(1000, {}); // all of it busy after the pause
    monitor->start(false);
    settle();
    run(15.5);
    const auto& recent = monitor->recentCPU();
    ASSERT_GE(recent.size(), 4u);
    const double first = unixSeconds(recent.front().time);
    const double span = unixSeconds(recent.back().time) - first;
    ASSERT_GT(span, 600) << "the readings hold the pause";
    // The value the line passes through at a fraction of the width, between the readings around it.
    const auto valueAt = [&](double fraction) {
        const double at = first + fraction * span;
        for (std::size_t i = 1; i < recent.size(); ++i) {
            const double before = unixSeconds(recent[i - 1].time);
            const double after = unixSeconds(recent[i].time);
            if (at <= after)
                return recent[i - 1].value + (recent[i].value - recent[i - 1].value) * (at - before) / (after - before);
        }
        return recent.back().value;
    };
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look);
        const ChartPixels::AppearanceScope scope(appearance);
        SystemMenuPopover page({ .monitor = *monitor, .defaults = *defaults, .icons = *icons, .clock = clock }, {});
        page.resize(320, page.sizeHint().height());
        page.show();
        QApplication::processEvents();
        auto* sparkline = page.findChild<MenuSparkline*>();
        ASSERT_NE(sparkline, nullptr);
        ASSERT_EQ(sparkline->height(), 28);
        const QImage image = ChartPixels::render(*sparkline, 1);
        ChartPixels::keep(image, "system-dropdown-sparkline " + look);
        const QColor window = QApplication::palette().color(QPalette::Window);
        // The line is the topmost ink of a column: the area lies under it.
        for (const double fraction : { 0.25, 0.5, 0.75 }) {
            const int x = int(fraction * image.width());
            int top = -1;
            for (int y = 0; y < image.height() && top < 0; ++y)
                if (ChartPixels::inked(image, { x, y }, window))
                    top = y;
            const double expected = (1 - valueAt(fraction) / 100) * 28;
            EXPECT_NEAR(top, expected, 2) << "at " << fraction << " of the width";
        }
        const QColor orange = MeterChartStyle::orange().resolve(appearance);
        const QColor area = ChartPixels::meanColor(image, QRect(image.width() - 12, 24, 8, 3));
        EXPECT_NEAR(ChartPixels::opacityOver(area, window, orange), 0.2, 0.01);
    }
}

// A dropdown made in one look and switched to the other while it is open draws the CPU sparkline
// in the new look's orange at once, as a dropdown made in that look does, not at its next reading.
TEST_F(SystemItemTest, TheCPUSparklineFollowsALiveAppearanceSwitch)
{
    monitor->start(false);
    settle();
    run(20.5);
    for (const auto& [made, shown] :
        { std::pair(Appearance::light, Appearance::dark), std::pair(Appearance::dark, Appearance::light) }) {
        SCOPED_TRACE(shown == Appearance::dark ? "to dark" : "to light");
        std::optional<ChartPixels::AppearanceScope> scope(std::in_place, made);
        SystemMenuPopover page({ .monitor = *monitor, .defaults = *defaults, .icons = *icons, .clock = clock }, {});
        page.resize(320, page.sizeHint().height());
        page.show();
        QApplication::processEvents();
        scope.reset();
        const ChartPixels::AppearanceScope switched(shown);
        QApplication::processEvents();
        auto* sparkline = page.findChild<MenuSparkline*>();
        ASSERT_NE(sparkline, nullptr);
        const QImage image = ChartPixels::render(*sparkline, 1);
        const QColor window = QApplication::palette().color(QPalette::Window);
        const QColor area = ChartPixels::meanColor(image, QRect(image.width() - 12, 24, 8, 3));
        EXPECT_NEAR(ChartPixels::opacityOver(area, window, MeterChartStyle::orange().resolve(shown)), 0.2, 0.01)
            << "the area is " << area.name().toStdString();
    }
}

// The open dropdown is re-fitted on the next turn after its content changes size, as the tray
// does: each pass that rebuilds the blocks must leave it as tall as the whole page, never cut down
// to the blocks that were already shown.
TEST_F(SystemItemTest, TheOpenDropdownStaysAsTallAsItsPageWhileTheListFills)
{
    StatusDropdown dropdown;
    auto* page = openWith(dropdown);
    monitor->start(false);
    for (int pass = 0; pass < 4; ++pass) {
        run(5);
        EXPECT_EQ(dropdown.height(), page->sizeHint().height() + 2 * dropdown.frameWidth()) << "pass " << pass;
    }
    EXPECT_FALSE(page->findChildren<QWidget*>("appRow").isEmpty()) << "the list filled meanwhile";
}

// The open dropdown keeps the height it was mapped with while applications end and start: the list
// keeps its number of lines, blank where an application went, and shows no more than it had.
TEST_F(SystemItemTest, TheOpenDropdownKeepsItsHeightAsApplicationsEndAndStart)
{
    StatusDropdown dropdown;
    auto* page = openOnBusyRenderer(dropdown);
    const auto opened = texts(*page, "appName");
    ASSERT_TRUE(std::ranges::any_of(opened, [](const std::string& name) { return name.find("Renderer") != name.npos; }))
        << "the renderer is listed";
    const int height = dropdown.height();

    table->entries.erase(200);
    run(20);
    const auto afterEnd = texts(*page, "appName");
    EXPECT_EQ(afterEnd.size(), opened.size() - 1) << "the list follows the ended application";
    EXPECT_EQ(dropdown.height(), height);

    addProcess(300, 1, "indexer", clock.now(), 1u << 28);
    table->cgroups[300] = std::string(kAppSlice) + "app-org.example.Indexer-5.scope";
    addProcess(301, 1, "compositor", clock.now(), 1u << 28);
    table->cgroups[301] = std::string(kAppSlice) + "app-org.example.Compositor-6.scope";
    keepBusy(300, 10);
    EXPECT_EQ(texts(*page, "appName").size(), opened.size()) << "no more lines than at opening";
    EXPECT_EQ(dropdown.height(), height);
}

// The dropdown is kept between openings, but the rows it kept room for belong to one opening: the
// next takes the list it finds, as tall as a dropdown opened for the first time, with no blank row.
TEST_F(SystemItemTest, ANewOpeningTakesTheListItFindsWithoutTheRoomKeptBefore)
{
    StatusDropdown dropdown;
    auto* page = openOnBusyRenderer(dropdown);
    const std::size_t opened = texts(*page, "appName").size();
    table->entries.erase(200);
    run(20);
    ASSERT_EQ(texts(*page, "appName").size(), opened - 1) << "the renderer ended while open";

    dropdown.close();
    run(5);
    dropdown.place(QRect(900, 0, 24, 24), QPoint(910, 10));
    dropdown.show();
    run(1);
    StatusDropdown first;
    openWith(first);
    run(1);
    EXPECT_EQ(texts(*page, "appName").size(), opened - 1);
    EXPECT_EQ(dropdown.height(), first.height()) << "reopened, as tall as a first opening";
    const QWidget* lastRow = page->findChildren<QWidget*>("appRow").constLast();
    EXPECT_EQ(lastRow->parentWidget()->height(), lastRow->geometry().bottom() + 1) << "blank room under the last row";
}

// Opened in the first seconds after a start, the dropdown has its figures and its list before the
// disk's first reading (read every 300 s, here missing from the first read): when the reading comes,
// its chip takes the room kept for it and the dropdown keeps its height.
TEST_F(SystemItemTest, TheOpenDropdownKeepsItsHeightWhenTheFirstDiskReadingComes)
{
    const auto volume = std::exchange(machine->volume, std::nullopt);
    StatusDropdown dropdown;
    auto* page = openWith(dropdown);
    monitor->start(false);
    run(20);
    ASSERT_EQ(text(*page, "cpuFigure"), "25%") << "the figures came";
    ASSERT_FALSE(texts(*page, "appName").empty()) << "the list filled";
    const auto shownChips = [&] {
        std::vector<std::string> shown;
        for (const auto* chip : page->findChildren<MenuChip*>())
            if (chip->isVisible())
                shown.push_back(chip->text().toStdString());
        return shown;
    };
    ASSERT_TRUE(shownChips().empty()) << "no disk figure yet";
    const int height = dropdown.height();
    for (const double ratio : { 1.0, 2.0 })
        ChartPixels::keep(ChartPixels::render(dropdown, ratio), fmt::format("system-dropdown-before-disk@{}x", ratio));

    machine->volume = volume;
    run(300);
    EXPECT_EQ(shownChips(), std::vector<std::string> { "Disk 20 GB free" });
    EXPECT_EQ(dropdown.height(), height);
    for (const double ratio : { 1.0, 2.0 })
        ChartPixels::keep(ChartPixels::render(dropdown, ratio), fmt::format("system-dropdown-disk@{}x", ratio));
}

// A long application name takes one line and ends in "…" before its bar; the whole name is its
// tooltip.
TEST_F(SystemItemTest, ALongAppNameIsCutWithAnEllipsisBeforeItsBar)
{
    const std::string longName(60, 'W');
    table->cgroups[100] = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.Long-2.scope";
    applications->entries = { { .id = "org.example.Long",
        .path = "/usr/share/applications/org.example.Long.desktop",
        .name = longName.substr(0, 52) + " Builder",
        .exec = "builder",
        .startupWMClass = std::nullopt,
        .icon = std::nullopt } };
    monitor->start(false);
    settle();
    run(20.5);
    const QPalette former = QApplication::palette();
    for (const auto& [look, window, text] : { std::tuple("light", QColor(246, 246, 246), QColor(Qt::black)),
             std::tuple("dark", QColor(40, 40, 42), QColor(235, 235, 240)) }) {
        SCOPED_TRACE(look);
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        QApplication::setPalette(palette);
        SystemMenuPopover page({ .monitor = *monitor, .defaults = *defaults, .icons = *icons, .clock = clock }, {});
        page.resize(320, page.sizeHint().height());
        page.show();
        QApplication::processEvents();
        ElidedLabel* name = nullptr;
        for (auto* label : page.findChildren<ElidedLabel*>("appName"))
            if (label->fullText().size() == 60)
                name = label;
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
        EXPECT_LT(name->text().size(), 60);
        EXPECT_EQ(name->toolTip(), name->fullText());
        auto* row = name->parentWidget();
        const auto* bar = row->findChild<MenuMeterBar*>();
        ASSERT_NE(bar, nullptr);
        const int nameRight = name->geometry().right();
        EXPECT_LT(nameRight, bar->geometry().left()) << "the name ends before its bar";
        EXPECT_EQ(name->height(), row->findChild<QLabel*>("appLabel")->height()) << "one line, as its figure";
        // The drawn text: ink in the label's band stops before the bar.
        QImage image(page.size(), QImage::Format_ARGB32);
        image.fill(window);
        page.render(&image);
        const QRect band(name->mapTo(&page, QPoint(0, 0)), name->size());
        int rightmostInk = -1;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x < row->mapTo(&page, bar->geometry().topLeft()).x(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.lightness() - window.lightness()) > 60)
                    rightmostInk = std::max(rightmostInk, x);
            }
        EXPECT_GT(rightmostInk, band.left() + 100) << "the name is drawn";
        EXPECT_LT(rightmostInk, row->mapTo(&page, bar->geometry().topLeft()).x() - 4);
        ChartPixels::keep(image.copy(0, row->mapTo(&page, QPoint(0, 0)).y() - 4, page.width(), row->height() * 3 + 8),
            std::string("dropdown long app name ") + look);
    }
    QApplication::setPalette(former);
}

// "Command-line tools" shows the icon theme's terminal, also in a plain session (a bare window
// manager), where Qt searches the XDG data folders' icons in hicolor, which has none: a full theme
// that is installed is the fallback.
TEST_F(SystemItemTest, CommandLineToolsShowTheThemesTerminal)
{
    // The offscreen platform names no icon folders; a plain X session names these.
    QStringList folders;
    for (const auto& data : qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                                .split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.push_back(data + QStringLiteral("/icons"));
    const bool terminalInstalled = std::ranges::any_of(folders, [](const QString& folder) {
        return std::ranges::any_of(std::array { "Adwaita", "breeze" }, [&](const char* theme) {
            return QDirIterator(folder + QLatin1Char('/') + QLatin1String(theme),
                { QStringLiteral("utilities-terminal.*") }, QDir::Files, QDirIterator::Subdirectories)
                .hasNext();
        });
    });
    if (!terminalInstalled)
        GTEST_SKIP() << "neither Adwaita nor Breeze, with their terminal icon, is installed in "
                     << folders.join(QLatin1Char(' ')).toStdString();
    const QStringList formerFolders = QIcon::themeSearchPaths();
    const QString formerTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths(folders);
    QIcon::setThemeName(QStringLiteral("hicolor"));
    IconThemeFallback::install();
    const QIcon terminal = icons->icon("Command-line tools");
    ASSERT_FALSE(terminal.isNull()) << "theme " << QIcon::themeName().toStdString() << ", fallback "
                                    << QIcon::fallbackThemeName().toStdString();
    const QColor letterBackground(255, 0, 255);
    MenuAppIcon drawn(
        QStringLiteral("Command-line tools"), [&](const QString& name) { return icons->icon(name.toStdString()); },
        letterBackground);
    EXPECT_TRUE(drawn.showsIcon());
    QImage image(QSize(18, 18) * 4, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(4);
    image.fill(Qt::transparent);
    drawn.render(&image);
    int painted = 0;
    int letterPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            painted += image.pixelColor(x, y).alpha() > 200;
            letterPixels += image.pixelColor(x, y).rgb() == letterBackground.rgb();
        }
    EXPECT_GT(painted, 18 * 18 * 4) << "the icon fills its square";
    EXPECT_EQ(letterPixels, 0) << "not the letter on the row's colour";
    ChartPixels::keep(image, "command-line tools icon");
    QIcon::setThemeName(formerTheme);
    QIcon::setThemeSearchPaths(formerFolders);
}

// ---- Application icons ------------------------------------------------------------------------
// ---- Application icons ------------------------------------------------------------------------

TEST_F(SystemItemTest, AppIconsMatchRunningApplicationsAndCacheForAMinute)
{
    icons->icon("Command-line tools");
    icons->settle();
    EXPECT_EQ(applications->walks, 1) << "the first look starts one walk";

    EXPECT_TRUE(icons->icon("Editor").isNull());
    EXPECT_TRUE(icons->icon("Editor").isNull());
    EXPECT_EQ(icons->walks(), 1) << "a missing icon is a cached answer too";

    applications->applications = { { .id = "org.example.Editor",
        .path = "/usr/share/applications/org.example.Editor.desktop",
        .name = "Text Editor",
        .exec = "/usr/bin/editor --new-window %U",
        .startupWMClass = "Editor",
        .icon = "/usr/share/icons/editor.png" } };
    clock.advance(Seconds(30));
    EXPECT_TRUE(icons->icon("Editor").isNull()) << "still the cached answer within the minute";
    EXPECT_EQ(icons->walks(), 1);
    clock.advance(Seconds(31));
    icons->icon("Editor"); // empties the cache and starts a walk on a worker
    EXPECT_EQ(icons->walks(), 2);
    icons->settle();
    EXPECT_EQ(applications->walks, 2);
    EXPECT_NE(applications->walkThread, std::this_thread::get_id()) << "the walk runs off the caller's thread";
    EXPECT_FALSE(icons->icon("Editor").isNull()) << "matched by its window class; the entry names a file";
    EXPECT_FALSE(icons->icon("editor").isNull()) << "the executable's base name";
    EXPECT_FALSE(icons->icon("Text Editor").isNull()) << "the entry's Name";
    EXPECT_FALSE(icons->icon("org.example.editor").isNull()) << "the desktop id, in any case";
    EXPECT_EQ(icons->displayName("org.example.editor"), "Text Editor");
    EXPECT_EQ(icons->displayName("Editor"), "Editor") << "a name that is no id stays";
    EXPECT_EQ(applications->walks, 2) << "answers come from the walk's list";
}

// Groups of desktop applications are named by their desktop id: the installed entry answers
// first, with its Name, without waiting for a walk of the running applications.
TEST_F(SystemItemTest, AppIconsAndNamesOfDesktopIdsComeFromTheInstalledEntry)
{
    applications->entries = { { .id = "org.gnome.Nautilus",
        .path = "/usr/share/applications/org.gnome.Nautilus.desktop",
        .name = "Files",
        .exec = "nautilus --new-window %U",
        .startupWMClass = std::nullopt,
        .icon = "/usr/share/icons/files.png" } };
    icons->icon("Command-line tools"); // starts the walk, which finds nothing running
    icons->settle();
    EXPECT_FALSE(icons->icon("org.gnome.Nautilus").isNull());
    EXPECT_EQ(icons->displayName("org.gnome.Nautilus"), "Files");
    EXPECT_EQ(icons->displayName("System"), "System");
    EXPECT_EQ(icons->displayName("Command-line tools"), "Command-line tools");
    EXPECT_TRUE(icons->icon("org.gnome.Missing").isNull());
    EXPECT_EQ(applications->installedAsked,
        (std::vector<std::string> { "org.gnome.Nautilus", "System", "System_System", "org.gnome.Missing",
            "org.gnome.Missing_org.gnome.Missing" }))
        << "each name asked once, and as a snap's main entry; names with spaces are no ids";

    // A snap's group is its name; its main entry is "<snap>_<snap>".
    applications->entries.push_back({ .id = "firefox_firefox",
        .path = "/var/lib/snapd/desktop/applications/firefox_firefox.desktop",
        .name = "Firefox Web Browser",
        .exec = "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/firefox_firefox.desktop "
                "/snap/bin/firefox %u",
        .startupWMClass = std::nullopt,
        .icon = "/snap/firefox/current/default256.png" });
    EXPECT_EQ(icons->displayName("firefox"), "Firefox Web Browser");
}

// ---- Settings panes ---------------------------------------------------------------------------

TEST_F(SystemItemTest, MenuSettingsKeepOneFigureAndWriteThePreferences)
{
    SystemMenuSettings pane(*preferences);
    EXPECT_TRUE(pane.cpuSwitch()->isEnabled());
    pane.memorySwitch()->click();
    EXPECT_FALSE(preferences->showsMemory());
    EXPECT_FALSE(pane.cpuSwitch()->isEnabled()) << "the last figure shown cannot be switched off";
    EXPECT_TRUE(pane.cpuSwitch()->isChecked());
    pane.memorySwitch()->click();
    pane.cpuSwitch()->click();
    EXPECT_FALSE(pane.memorySwitch()->isEnabled());
    EXPECT_TRUE(pane.memorySwitch()->isChecked());

    // The square face sizes its figures to the slot: no text size is offered, the note says why.
    EXPECT_TRUE(pane.findChildren<QSlider*>().isEmpty());
    EXPECT_TRUE(std::ranges::any_of(pane.findChildren<QLabel*>(),
        [](const QLabel* label) { return label->text() == QString::fromUtf8(SystemMenuSettings::kPanelNote); }));

    std::vector<std::string> titles;
    for (auto* button : pane.styles()->buttons())
        titles.push_back(button->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string> { "Compact", "Graph", "Numbers" }));
    int announced = 0;
    QObject::connect(&events, &AppEvents::meterPresentationChanged, [&announced] { ++announced; });
    pane.styles()->buttons().at(1)->click();
    EXPECT_EQ(preferences->style(), SystemMenuStyle::graph);
    EXPECT_EQ(defaults->text("system.menu.style"), "graph");
    EXPECT_EQ(announced, 1) << "the item redraws at once";
    const auto notes = pane.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
        [](const QLabel* label) { return label->text() == QString::fromUtf8(SystemMenuSettings::kFootnote); }));
}

TEST_F(SystemItemTest, HelperPaneFollowsTheHelpersSnapshot)
{
    // The legacy helper's snapshot, fresh at the manual clock's time, naming version 2.1.
    std::atomic<bool> helperRuns = true;
    table->setHelper([this, &helperRuns]() -> std::optional<std::string> {
        if (!helperRuns)
            return std::nullopt;
        return fmt::format(
            R"({{"version":1,"helperVersion":"2.1","time":{},"processes":[]}})", unixSeconds(clock.now()));
    });
    HelperSettings pane(monitor->processes());
    EXPECT_EQ(pane.status()->text().toStdString(), HelperSettings::kNotRunning);
    EXPECT_FALSE(pane.mark()->isVisibleTo(&pane));

    monitor->start(false);
    settle();
    run(1);
    ASSERT_EQ(monitor->processes().helperVersion(), "2.1");
    EXPECT_EQ(pane.status()->text().toStdString(), "Running \u00b7 version 2.1");
    EXPECT_EQ(pane.status()->palette().color(QPalette::WindowText), MeterChartStyle::green().resolve());
    EXPECT_TRUE(pane.mark()->isVisibleTo(&pane));
    // The drawn mark is green too, in either appearance: most of its covered pixels are the text's green.
    const QPalette original = QGuiApplication::palette();
    for (const QColor window : { QColor(240, 240, 240), QColor(30, 30, 30) }) {
        QPalette palette = original;
        palette.setColor(QPalette::Window, window);
        QGuiApplication::setPalette(palette);
        HelperSettings shown(monitor->processes());
        const QColor green = MeterChartStyle::green().resolve();
        EXPECT_EQ(shown.status()->palette().color(QPalette::WindowText), green);
        const QImage mark = shown.mark()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        int greenPixels = 0;
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width(); ++x)
                if (const QColor pixel = mark.pixelColor(x, y); pixel.alpha() == 255) {
                    ++covered;
                    greenPixels += std::abs(pixel.red() - green.red()) + std::abs(pixel.green() - green.green())
                            + std::abs(pixel.blue() - green.blue())
                        < 24;
                }
        EXPECT_GT(covered, mark.width() * mark.height() / 3) << window.name().toStdString();
        EXPECT_GT(greenPixels, covered / 2) << window.name().toStdString();
    }
    QGuiApplication::setPalette(original);

    helperRuns = false;
    run(10.5);
    EXPECT_EQ(monitor->processes().helperVersion(), std::nullopt);
    EXPECT_EQ(pane.status()->text().toStdString(), HelperSettings::kNotRunning);
}

} // namespace
} // namespace tallyvane
