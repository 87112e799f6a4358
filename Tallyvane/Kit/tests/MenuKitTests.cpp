#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/MenuKitRules.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

const Calendar kUTC = Calendar::utc();

QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// A light and a dark window with their text colour.
struct WindowLook {
    QColor window;
    QColor text;
};
const std::vector<WindowLook> kLightAndDark { { QColor(255, 255, 255), QColor(0, 0, 0) },
    { QColor(30, 30, 32), QColor(235, 235, 240) } };

// The application palette of a look while it lives.
class LookScope {
public:
    explicit LookScope(const WindowLook& look)
        : m_former(QApplication::palette())
    {
        QPalette palette;
        palette.setColor(QPalette::Window, look.window);
        palette.setColor(QPalette::Button, look.window);
        for (const auto role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
            palette.setColor(role, look.text);
        QApplication::setPalette(palette);
    }
    ~LookScope() { QApplication::setPalette(m_former); }
    LookScope(const LookScope&) = delete;
    LookScope& operator=(const LookScope&) = delete;

private:
    QPalette m_former;
};

// `widget` drawn at `ratio` device pixels a point over `ground`.
QImage renderedAt(QWidget& widget, int ratio, QColor ground)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(ground);
    widget.render(&image);
    return image;
}

// `above` at `alpha` over the opaque `below`.
QColor over(QColor below, QColor above, double alpha)
{
    return QColor::fromRgbF(float(below.redF() + (above.redF() - below.redF()) * alpha),
        float(below.greenF() + (above.greenF() - below.greenF()) * alpha),
        float(below.blueF() + (above.blueF() - below.blueF()) * alpha));
}

TEST(MenuFooterStatus, AgeOfTheReading)
{
    const Date now = kUTC.instant(2025, 12, 11, 14, 5, 30);
    struct Case {
        std::optional<Date> updated;
        ClockText::HourCycle cycle;
        std::string expected;
    };
    const std::vector<Case> cases {
        { std::nullopt, ClockText::HourCycle::twentyFourHour, "Waiting for a reading" },
        { now - Seconds(59.9), ClockText::HourCycle::twentyFourHour, "Updated just now" },
        { now + Seconds(600), ClockText::HourCycle::twentyFourHour, "Updated just now" },
        { now - Seconds(60), ClockText::HourCycle::twentyFourHour, "Updated 14:04" },
        { now - Seconds(60), ClockText::HourCycle::twelveHour, "Updated 2:04 PM" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuKitRules::footerStatus(c.updated, now, kUTC, c.cycle), c.expected);
}

// The footer's status ("Updated just now", or why there is none) is small text: drawn, it reads at
// 4.5:1 or more on the window, light and dark, with and without a refresh.
TEST(MenuFooter, TheStatusReadsOnTheWindow)
{
    ManualClock clock(kUTC.instant(2025, 12, 11, 14, 5));
    for (const auto& look : kLightAndDark) {
        const LookScope scope(look);
        for (const bool refreshes : { true, false }) {
            MenuFooter footer({ clock.now(), refreshes ? std::function<void()>([] {}) : nullptr, "Models", [] {} },
                clock, kUTC, ClockText::HourCycle::twentyFourHour);
            footer.resize(MenuDropdown::width, footer.sizeHint().height());
            QToolButton& status = *footer.refreshButton();
            ASSERT_EQ(status.text(), "Updated just now");
            const QImage image = renderedAt(status, 2, look.window);
            EXPECT_GE(strongestInkContrast(image, look.window), 4.5)
                << (look.window.lightness() < 128 ? "dark" : "light") << (refreshes ? ", refreshing" : ", disabled");
        }
    }
}

TEST(MenuFooter, WithoutRefreshTheButtonIsDisabledButShowsTheStatus)
{
    ManualClock clock(kUTC.instant(2025, 12, 11, 14, 5));
    int opened = 0;
    MenuFooter footer(
        { std::nullopt, {}, "Weather", [&] { ++opened; } }, clock, kUTC, ClockText::HourCycle::twentyFourHour);
    EXPECT_FALSE(footer.refreshButton()->isEnabled());
    EXPECT_TRUE(footer.refreshButton()->icon().isNull());
    EXPECT_TRUE(footer.refreshButton()->toolTip().isEmpty());
    EXPECT_EQ(footer.refreshButton()->text(), "Waiting for a reading");
    EXPECT_EQ(footer.openButton()->text(), "Open Weather \u203A");
    footer.openButton()->click();
    EXPECT_EQ(opened, 1);

    int refreshed = 0;
    MenuFooter live(
        { clock.now(), [&] { ++refreshed; }, "Models", [] {} }, clock, kUTC, ClockText::HourCycle::twentyFourHour);
    EXPECT_TRUE(live.refreshButton()->isEnabled());
    EXPECT_FALSE(live.refreshButton()->icon().isNull());
    EXPECT_EQ(live.refreshButton()->toolTip(), "Refresh now");
    live.refreshButton()->click();
    EXPECT_EQ(refreshed, 1);
}

// The footer's rule is the dropdowns' faint separator (the text colour at 14 % over the window),
// one pixel high across the footer, in light and in dark.
TEST(MenuFooter, ItsDividerIsTheDropdownsFaintRule)
{
    const QPalette former = QApplication::palette();
    struct Look {
        const char* name;
        QColor window;
        QColor text;
        QColor rule;
    };
    for (const Look& look : { Look { "light", QColor(255, 255, 255), QColor(0, 0, 0), QColor(220, 220, 220) },
             Look { "dark", QColor(30, 30, 32), QColor(235, 235, 240), QColor(58, 58, 61) } }) {
        SCOPED_TRACE(look.name);
        QPalette palette;
        palette.setColor(QPalette::Window, look.window);
        palette.setColor(QPalette::WindowText, look.text);
        palette.setColor(QPalette::Text, look.text);
        palette.setColor(QPalette::ButtonText, look.text);
        QApplication::setPalette(palette);
        ManualClock clock(kUTC.instant(2025, 12, 11, 14, 5));
        MenuFooter footer(
            { clock.now(), [] {}, "Bandwidth", [] {} }, clock, kUTC, ClockText::HourCycle::twentyFourHour);
        footer.resize(MenuDropdown::width, footer.sizeHint().height());
        QImage image(footer.size(), QImage::Format_ARGB32);
        image.fill(look.window);
        footer.render(&image);

        // The rows inked across nine tenths of the width or more: only a rule is that wide.
        std::vector<int> ruleRows;
        for (int y = 0; y < image.height(); ++y) {
            int inked = 0;
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y) != look.window;
            if (inked * 10 >= image.width() * 9)
                ruleRows.push_back(y);
        }
        ASSERT_EQ(ruleRows.size(), 1U) << "a rule one pixel high";
        const QColor drawn = image.pixelColor(image.width() / 2, ruleRows.front());
        EXPECT_NEAR(drawn.red(), look.rule.red(), 1);
        EXPECT_NEAR(drawn.green(), look.rule.green(), 1);
        EXPECT_NEAR(drawn.blue(), look.rule.blue(), 1);
    }
    QApplication::setPalette(former);
}

// The refresh arrow is drawn in the status text's secondary tone and as tall as caption 2 text, not in
// the icon theme's colours and size; light and dark, 1x and 2x.
TEST(MenuFooter, TheRefreshArrowIsInTheLabelsToneAtCaptionTwoSize)
{
    for (const auto& [window, text] : kLightAndDark) {
        const LookScope scope({ window, text });
        ManualClock clock(kUTC.instant(2025, 12, 11, 14, 5));
        MenuFooter footer({ clock.now(), [] {}, "Weather", [] {} }, clock, kUTC, ClockText::HourCycle::twentyFourHour);
        footer.resize(MenuDropdown::width, footer.sizeHint().height());
        footer.layout()->activate();
        const QRect button = footer.refreshButton()->geometry();
        const QFontMetricsF caption2(TextStyles::font(TextStyle::caption2));
        for (const int ratio : { 1, 2 }) {
            SCOPED_TRACE(testing::Message() << window.name().toStdString() << " at " << ratio << "x");
            const QImage image = renderedAt(footer, ratio, window);
            keepPixelShot(image, QStringLiteral("footer-%1-%2x").arg(window.name().mid(1)).arg(ratio));
            const auto inked = [&](int x, int y) {
                const QColor c = image.pixelColor(x, y);
                return std::abs(c.red() - window.red()) + std::abs(c.green() - window.green())
                    + std::abs(c.blue() - window.blue())
                    > 12;
            };
            // The arrow is the first run of inked columns in the button; the text follows a gap.
            int left = -1;
            int right = -1;
            int top = image.height();
            int bottom = -1;
            QColor strongest = window;
            const auto distance = [&](QColor c) { return std::abs(c.lightness() - window.lightness()); };
            for (int x = button.left() * ratio; x <= (button.right() + 1) * ratio - 1; ++x) {
                bool any = false;
                for (int y = button.top() * ratio; y < (button.bottom() + 1) * ratio; ++y) {
                    if (!inked(x, y))
                        continue;
                    any = true;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    if (distance(image.pixelColor(x, y)) > distance(strongest))
                        strongest = image.pixelColor(x, y);
                }
                if (any && left < 0)
                    left = x;
                if (any)
                    right = x;
                if (!any && left >= 0)
                    break;
            }
            ASSERT_GE(left, 0) << "an arrow is drawn";
            // The strokes are thin and few pixels are wholly covered: the strongest lies between
            // the tone and halfway from it to the window.
            const double faded = TextStyles::color(Tone::secondary).alphaF();
            const double reached = 0.5;
            for (const auto& [drawn, wall, ink] : { std::tuple { strongest.red(), window.red(), text.red() },
                     std::tuple { strongest.green(), window.green(), text.green() },
                     std::tuple { strongest.blue(), window.blue(), text.blue() } }) {
                const double tone = wall + (ink - wall) * faded;
                const double weakest = wall + (ink - wall) * faded * reached;
                EXPECT_LE(std::abs(drawn - wall), std::abs(tone - wall) + 6) << "no stronger than the tone";
                EXPECT_GE(std::abs(drawn - wall), std::abs(weakest - wall) - 6) << "as strong as the tone";
            }
            const int height = bottom - top + 1;
            EXPECT_GE(height, int(caption2.capHeight() * ratio) - 1) << "arrow " << height << " px high";
            EXPECT_LE(height, int(std::ceil(caption2.height() * ratio)) + 1) << "arrow " << height << " px high";
            EXPECT_LE(right - left + 1, int(std::ceil(caption2.height() * ratio)) + 1);
        }
    }
}

TEST(MenuMeterBar, FillAndMarkerAreClamped)
{
    const std::vector<std::pair<double, double>> fills { { -0.2, 0 }, { 0.25, 50 }, { 1.7, 200 }, { NAN, 200 } };
    for (const auto& [fraction, width] : fills)
        EXPECT_EQ(MenuKitRules::meterFillWidth(fraction, 200), width) << fraction;
    EXPECT_EQ(MenuKitRules::meterMarkerLeft(0, 200), -1);
    EXPECT_EQ(MenuKitRules::meterMarkerLeft(0.5, 200), 99);
    EXPECT_EQ(MenuKitRules::meterMarkerLeft(3, 200), 199);

    // Rendered: fraction -0.2 leaves the track alone, 1.7 fills to the right edge.
    const QColor red(255, 0, 0);
    MenuMeterBar empty(-0.2, red);
    empty.resize(100, 5);
    EXPECT_NE(rendered(empty).pixelColor(95, 2), red);
    MenuMeterBar full(1.7, red);
    full.resize(100, 5);
    EXPECT_EQ(rendered(full).pixelColor(95, 2), red);
    EXPECT_EQ(full.height(), 5);
}

// The pace marker: 2 points wide, 6 points taller than the 5-point bar (3 above, 3 below), the text
// colour at 0.85 over the window beside the bar and over the track on it; light and dark, 1x and 2x.
TEST(MenuMeterBar, ThePaceMarkerStandsThreePointsBeyondTheBarAtEightyFivePercent)
{
    const QPalette former = QApplication::palette();
    const auto expectColour = [](QColor drawn, QColor expected) {
        EXPECT_NEAR(drawn.red(), expected.red(), 2);
        EXPECT_NEAR(drawn.green(), expected.green(), 2);
        EXPECT_NEAR(drawn.blue(), expected.blue(), 2);
    };
    for (const auto& [window, text] : { std::pair { QColor(255, 255, 255), QColor(0, 0, 0) },
             std::pair { QColor(30, 30, 32), QColor(235, 235, 240) } }) {
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        QApplication::setPalette(palette);
        MenuMeterBar bar(0.2, QColor(255, 0, 0), 0.5);
        bar.resize(200, bar.sizeHint().height());
        EXPECT_EQ(bar.height(), 11);
        for (const int ratio : { 1, 2 }) {
            SCOPED_TRACE(testing::Message() << window.name().toStdString() << " at " << ratio << "x");
            QImage image(bar.size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(window);
            bar.render(&image);
            // The marker covers x 99...101 points; one device pixel inside its left edge.
            const int x = 99 * ratio;
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                inked += image.pixelColor(x, y) != window;
            EXPECT_EQ(inked, (5 + 6) * ratio);
            const QColor track = over(window, text, 0.10);
            expectColour(image.pixelColor(x, 1 * ratio + ratio / 2), over(window, text, 0.85));
            expectColour(image.pixelColor(x, 9 * ratio + ratio / 2), over(window, text, 0.85));
            expectColour(image.pixelColor(x, 5 * ratio + ratio / 2), over(track, text, 0.85));
            // Beside the marker the track alone, and nothing above it.
            expectColour(image.pixelColor(150 * ratio, 5 * ratio), track);
            EXPECT_EQ(image.pixelColor(150 * ratio, 1 * ratio), window);
        }
    }
    QApplication::setPalette(former);
}

// A marker at either end is centred on the track's end and drawn whole, 2 points wide, though half
// of it lies beyond the track.
TEST(MenuMeterBar, AMarkerAtEitherEndIsDrawnWhole)
{
    for (const auto& look : kLightAndDark) {
        const LookScope scope(look);
        const QColor window = look.window;
        for (const double marker : { 0.0, 1.0 }) {
            MenuMeterBar bar(0.5, QColor(255, 0, 0), marker);
            bar.resize(100, bar.sizeHint().height());
            for (const int ratio : { 1, 2 }) {
                SCOPED_TRACE(testing::Message()
                    << window.name().toStdString() << " marker " << marker << " at " << ratio << "x");
                const QImage image = renderedAt(bar, ratio, window);
                // One point down, above the track: only the marker draws there.
                const int y = 1 * ratio;
                std::vector<int> columns;
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) != window)
                        columns.push_back(x);
                ASSERT_EQ(columns.size(), std::size_t(2 * ratio));
                EXPECT_EQ(columns.front(), marker == 0 ? 0 : image.width() - 2 * ratio);
                EXPECT_EQ(columns.back() - columns.front() + 1, 2 * ratio) << "one piece";
                // The track starts and ends under the marker's middle.
                const int trackY = 5 * ratio + ratio / 2;
                EXPECT_EQ(image.pixelColor(marker == 0 ? image.width() - 1 : 0, trackY), window);
            }
        }
    }
}

TEST(MenuSparkline, PointsRunFromZeroToTheLargestValue)
{
    using Points = std::vector<QPointF>;
    EXPECT_EQ(MenuKitRules::sparklinePoints({ 0, 0, 0 }, 100, 20), (Points { { 0, 20 }, { 50, 20 }, { 100, 20 } }));
    EXPECT_EQ(MenuKitRules::sparklinePoints({ 5 }, 100, 20), (Points { { 0, 0 } }));
    EXPECT_EQ(MenuKitRules::sparklinePoints({ 2, 4 }, 100, 20), (Points { { 0, 10 }, { 100, 0 } }));
    EXPECT_EQ(MenuKitRules::sparklinePoints({ 3, 3 }, 10, 20), (Points { { 0, 0 }, { 10, 0 } }));
    EXPECT_EQ(MenuKitRules::sparklinePoints({ 4, -4 }, 10, 20), (Points { { 0, 0 }, { 10, 40 } }));
    EXPECT_TRUE(MenuKitRules::sparklinePoints({}, 10, 20).empty());
    // A fixed ceiling: 50 of 100 halfway up; a value above it at the top.
    EXPECT_EQ(MenuKitRules::sparklinePoints({ 50, 150 }, 10, 20, 100.0), (Points { { 0, 10 }, { 10, 0 } }));
}

// Readings with their times stand as far apart as their times: after a ten-minute pause the reading
// of second 10 is at 10/600 of the width, not at two thirds.
TEST(MenuSparkline, TimedPointsKeepThePausesBetweenReadings)
{
    using Points = std::vector<QPointF>;
    const std::vector<double> values { 0, 50, 100, 50 };
    EXPECT_EQ(MenuKitRules::timedSparklinePoints({ 0, 5, 10, 600 }, values, 600, 20, 100.0),
        (Points { { 0, 20 }, { 5, 10 }, { 10, 0 }, { 600, 10 } }));
    // Times count from the first reading, in any unit.
    EXPECT_EQ(MenuKitRules::timedSparklinePoints({ 1000, 1001, 1003, 1004 }, values, 8, 20, 100.0),
        (Points { { 0, 20 }, { 2, 10 }, { 6, 0 }, { 8, 10 } }));
    // One reading, or readings of one time, at the left edge.
    EXPECT_EQ(MenuKitRules::timedSparklinePoints({ 7 }, { 50 }, 8, 20, 100.0), (Points { { 0, 10 } }));
    EXPECT_EQ(
        MenuKitRules::timedSparklinePoints({ 7, 7 }, { 50, 100 }, 8, 20, 100.0), (Points { { 0, 10 }, { 0, 0 } }));
    EXPECT_TRUE(MenuKitRules::timedSparklinePoints({}, {}, 8, 20).empty());
}

TEST(MenuChip, ToneColours)
{
    const QColor primary(10, 20, 30);
    const QColor window(255, 255, 255);
    const auto plain = MenuKitRules::chipColors(ChipTone::plain, primary, window);
    EXPECT_NEAR(plain.foreground.alphaF(), 0.85, 0.01);
    EXPECT_NEAR(plain.background.alphaF(), 0.07, 0.01);
    EXPECT_EQ(plain.foreground.rgb(), primary.rgb());
    // The tints are the tones' marks; the good one the chart palette's green, not the system's.
    const auto good = MenuKitRules::chipColors(ChipTone::good, primary, window);
    EXPECT_EQ(good.background.rgb(), MeterChartStyle::green().resolve().rgb());
    EXPECT_NE(good.background.rgb(), systemColor(SystemColor::green).rgb());
    EXPECT_NEAR(good.background.alphaF(), 0.15, 0.01);
    const auto bad = MenuKitRules::chipColors(ChipTone::bad, primary, window);
    EXPECT_EQ(bad.background.rgb(), systemColor(SystemColor::red).rgb());
    EXPECT_NEAR(bad.background.alphaF(), 0.16, 0.01);
    const auto warn = MenuKitRules::chipColors(ChipTone::warn, primary, window);
    EXPECT_EQ(warn.background.rgb(), systemColor(SystemColor::orange).rgb());
    EXPECT_NEAR(warn.background.alphaF(), 0.16, 0.01);

    MenuChip chip("3 alerts", ChipTone::bad);
    EXPECT_EQ(chip.sizeHint().width(), QFontMetrics(chip.font()).horizontalAdvance("3 alerts") + 14);
}

// A coloured chip's text reads at 4.5:1 on its own tinted capsule: the orange of "Close to cap" on
// its pale orange, the red and the green likewise, on a white and a grey light window and on a
// dark one, and on a card's faint panel laid over each (the text colour at 5 %).
TEST(MenuChip, ColouredTextReadsOnItsTint)
{
    const std::vector<WindowLook> looks { kLightAndDark[0], { QColor(231, 231, 231), QColor(0, 0, 0) },
        kLightAndDark[1] };
    for (const auto& look : looks) {
        const LookScope scope(look);
        for (const QColor& ground : { look.window, over(look.window, look.text, 0.05) })
            for (const auto tone : { ChipTone::warn, ChipTone::bad, ChipTone::good }) {
                const std::string name = look.window.name().toStdString() + " on " + ground.name().toStdString()
                    + (tone == ChipTone::warn       ? " warn"
                            : tone == ChipTone::bad ? " bad"
                                                    : " good");
                SCOPED_TRACE(name);
                MenuChip chip("May hit cap Fri 07:43", tone);
                chip.resize(chip.sizeHint());
                const QImage image = renderedAt(chip, 2, ground);
                keepPixelShot(image, QString::fromStdString("chip " + name));
                QImage text = image.copy(QRect(7 * 2, 2 * 2, (chip.width() - 14) * 2, (chip.height() - 4) * 2));
                text.setDevicePixelRatio(1);
                EXPECT_GE(strongestInkContrast(text, commonestColour(text)), 4.5);
            }
    }
}

TEST(MenuAppIcon, FallsBackToTheInitialOnTheFallbackColour)
{
    EXPECT_EQ(MenuKitRules::initial("firefox"), "f");
    EXPECT_EQ(MenuKitRules::initial(""), "");
    EXPECT_EQ(MenuKitRules::initial(QString::fromUtf8("e\xCC\x81lan")), QString::fromUtf8("e\xCC\x81"));
    const QColor fallback(0, 0, 200);
    MenuAppIcon missing(
        "Nothing", [](const QString&) { return QIcon(); }, fallback);
    EXPECT_FALSE(missing.showsIcon());
    EXPECT_EQ(missing.size(), QSize(18, 18));
    EXPECT_EQ(rendered(missing).pixelColor(2, 9), fallback);
    MenuAppIcon empty("", {}, fallback);
    EXPECT_EQ(rendered(empty).pixelColor(9, 9), fallback); // no initial drawn over the middle
}

// A tile's title is the palette's secondary colour unless its creator gives one, and either is
// asked again when the palette changes under a tile already built.
TEST(MenuTile, TitleIsTheSecondaryColourByDefaultAndFollowsThePalette)
{
    const auto secondaryOf = [](const WindowLook& look) {
        QColor secondary = look.text;
        secondary.setAlphaF(0.55f);
        return secondary;
    };
    const auto tint
        = [] { return currentAppearance() == Appearance::dark ? QColor(64, 156, 255) : QColor(0, 88, 208); };
    for (const auto& look : kLightAndDark) {
        const WindowLook& other = &look == &kLightAndDark.front() ? kLightAndDark.back() : kLightAndDark.front();
        std::unique_ptr<MenuTile> plain;
        std::unique_ptr<MenuTile> tinted;
        {
            const LookScope built(other);
            plain = std::make_unique<MenuTile>(QStringLiteral("Rain"), new QWidget);
            tinted = std::make_unique<MenuTile>(QStringLiteral("Download"), new QWidget, tint);
            // Qt tells a window of a palette change through its native window: shown, unseen.
            for (MenuTile* tile : { plain.get(), tinted.get() }) {
                tile->setAttribute(Qt::WA_DontShowOnScreen);
                tile->show();
            }
        }
        const LookScope scope(look);
        QApplication::processEvents();
        EXPECT_EQ(MenuDropdown::secondaryColor(), secondaryOf(look));
        EXPECT_EQ(plain->titleLabel()->palette().color(QPalette::WindowText), secondaryOf(look));
        EXPECT_EQ(tinted->titleLabel()->palette().color(QPalette::WindowText), tint());
    }
}

TEST(MenuDropdownPage, IsThreeHundredTwentyWideWithTwelvePointRhythm)
{
    MenuDropdownPage page;
    auto* first = new QLabel("First");
    auto* second = new QLabel("Second");
    page.addBlock(first);
    page.addBlock(second);
    page.adjustSize();
    EXPECT_EQ(page.width(), 320);
    EXPECT_EQ(first->geometry().left(), 12);
    EXPECT_EQ(first->geometry().top(), 12);
    EXPECT_EQ(second->geometry().top() - first->geometry().bottom() - 1, 12);
    EXPECT_EQ(MenuDropdown::contentWidth, 296);
}

TEST(MenuSegments, WritesTheChosenValue)
{
    std::string chosen;
    MenuSegments segments({ { "day", "Day" }, { "week", "Week" } }, "day", [&](std::string value) { chosen = value; });
    EXPECT_EQ(segments.width(), 120);
    EXPECT_TRUE(segments.group()->button(0)->isChecked());
    segments.group()->button(1)->click();
    EXPECT_EQ(chosen, "week");
}

} // namespace
} // namespace tallyvane
