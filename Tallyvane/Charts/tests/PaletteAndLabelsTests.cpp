#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <utility>

#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/MeterWindowLabels.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {
namespace {

// The second caption is drawn smaller than the caption on every desktop font, the small ones
// included, where the caption has reached its smallest size: smaller in points, and still smaller
// once the sizes are rounded to whole pixels.
TEST(TextStyles, SecondCaptionIsDrawnSmallerThanTheCaptionOnEveryDesktopFont)
{
    const QFont system = QGuiApplication::font();
    const auto restore = qScopeGuard([&] { QGuiApplication::setFont(system); });
    const QString text = QStringLiteral("Checked 10:00 AM");
    for (const qreal base : { 7.0, 8.0, 9.0, 9.5, 10.0, 11.0, 12.0, 13.0 }) {
        QFont desktop = system;
        desktop.setPointSizeF(base);
        QGuiApplication::setFont(desktop);
        const QFont caption = TextStyles::font(TextStyle::caption);
        const QFont caption2 = TextStyles::font(TextStyle::caption2);
        EXPECT_LT(caption2.pointSizeF(), caption.pointSizeF()) << base << " pt desktop";
        EXPECT_LT(QFontMetricsF(caption2).horizontalAdvance(text), QFontMetricsF(caption).horizontalAdvance(text))
            << base << " pt desktop";
        EXPECT_GE(QFontInfo(caption2).pixelSize(), 8) << base << " pt desktop";
    }
}

// Secondary text, drawn, reads at 4.5:1 on the window of every palette a desktop may hand the
// program: the toolkit's own, a dark one, and the softer greys of desktop themes, whose dark grey
// text over a light grey window (or light text over a mid grey one) fades too far at 0.55. So it
// does on the cards and tiles laid over the window, a twentieth of the text's colour over it.
TEST(TextStyles, SecondaryTextReadsOnEveryDesktopsWindow)
{
    const QPalette former = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(former); });
    const struct {
        const char* name;
        QColor window, base, text;
    } desktops[] {
        { "toolkit light", QColor(239, 239, 239), Qt::white, Qt::black },
        { "dark", QColor(30, 30, 32), QColor(40, 40, 43), QColor(235, 235, 240) },
        { "soft light", QColor(239, 240, 241), QColor(252, 252, 252), QColor(35, 38, 41) },
        { "mid grey dark", QColor(49, 54, 59), QColor(35, 38, 41), QColor(239, 240, 241) },
    };
    for (const auto& desktop : desktops) {
        QPalette palette = former;
        palette.setColor(QPalette::Window, desktop.window);
        palette.setColor(QPalette::Base, desktop.base);
        for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            palette.setColor(role, desktop.text);
        QApplication::setPalette(palette);
        QLabel label;
        TextStyles::apply(label, TextStyle::body, Tone::secondary);
        label.setText(QStringLiteral("Used when a provider reports no reset"));
        label.resize(label.sizeHint());
        const QColor card = QColor::fromRgbF(float(desktop.window.redF() * 0.95 + desktop.text.redF() * 0.05),
            float(desktop.window.greenF() * 0.95 + desktop.text.greenF() * 0.05),
            float(desktop.window.blueF() * 0.95 + desktop.text.blueF() * 0.05));
        for (const auto& [ground, groundName] : { std::pair(desktop.window, "window"), std::pair(card, "card") }) {
            QImage drawn(label.size() * 2, QImage::Format_ARGB32);
            drawn.setDevicePixelRatio(2);
            drawn.fill(ground);
            label.render(&drawn, {}, {}, QWidget::DrawChildren);
            double strongest = 1;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    strongest = std::max(strongest, contrastRatio(drawn.pixelColor(x, y), ground));
            EXPECT_GE(strongest, 4.5) << desktop.name << " on the " << groundName;
            // Still a secondary tone, fainter than the text itself.
            EXPECT_LT(strongest, contrastRatio(desktop.text, ground) - 0.5) << desktop.name << " on the " << groundName;
        }
    }
}

TEST(MeterChartStyle, NamedColoursResolveLightAndDarkVariants)
{
    const auto& blue = MeterChartStyle::blue();
    EXPECT_EQ(blue.name(), "Skyloam.chart.blue");
    EXPECT_EQ(blue.resolve(Appearance::light), QColor(0, 106, 195));
    EXPECT_EQ(blue.resolve(Appearance::dark), systemColor(SystemColor::blue, Appearance::dark));
    EXPECT_EQ(MeterChartStyle::codex().resolve(Appearance::dark), QColor::fromRgbF(0.35f, 0.66f, 0.43f));
    // Claude and orange share their light variant and differ only in the dark.
    EXPECT_EQ(
        MeterChartStyle::claude().resolve(Appearance::light), MeterChartStyle::orange().resolve(Appearance::light));
    EXPECT_NE(MeterChartStyle::claude().resolve(Appearance::dark), MeterChartStyle::orange().resolve(Appearance::dark));
    EXPECT_EQ(MeterChartStyle::byKey("claudeAccount"), &MeterChartStyle::claudeAccount());
    EXPECT_EQ(MeterChartStyle::byKey("magenta"), nullptr);
}

// A follower runs when followed and once for each palette its widget is told of; the colour it
// sets itself is no change to run for again.
TEST(PaletteFollower, RunsOnceForEachPaletteChangeAndNotForTheColourItSets)
{
    QWidget window;
    auto* label = new QLabel(&window);
    int runs = 0;
    PaletteFollower::follow(*label, PaletteFollower::Aspect::textColour, [&] {
        ++runs;
        QPalette palette = label->palette();
        const bool dark = window.palette().color(QPalette::Window).lightness() < 128;
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        label->setPalette(palette);
    });
    EXPECT_EQ(runs, 1) << "when followed";
    for (const auto& [ground, text] : { std::pair { QColor(30, 30, 30), QColor(Qt::white) },
             std::pair { QColor(240, 240, 240), QColor(Qt::black) } }) {
        const int before = runs;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, ground);
        window.setPalette(palette);
        EXPECT_EQ(runs, before + 1) << "on a window of " << ground.name().toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), text);
    }
}

TEST(MeterChartStyle, AppearanceFollowsTheApplicationPalette)
{
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(currentAppearance(), Appearance::dark);
    EXPECT_EQ(QColor(MeterChartStyle::red()), systemColor(SystemColor::red, Appearance::dark));
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    EXPECT_EQ(QColor(MeterChartStyle::red()), QColor(194, 44, 53));
    QGuiApplication::setPalette(original);
}

// Text in a named colour reads at 4.5:1 or better on the windows each look is drawn on and on the
// faint panels over them (the light greys of the desktop and the review palette, white, and the
// dark greys of the preview pictures and of desktop themes; the panel grounds as measured on the
// pages). On a light look it keeps the hue of the charts' deep variant; on a dark one it is the
// standard colour wherever that reads already.
TEST(MeterChartStyle, TextInANamedColourReadsOnItsWindow)
{
    struct Ground {
        Appearance appearance;
        QColor window;
        QColor panel;
    };
    const Ground grounds[] = { { Appearance::light, QColor(239, 239, 239), QColor(227, 227, 227) },
        { Appearance::light, QColor(236, 236, 236), QColor(230, 230, 230) },
        { Appearance::light, QColor(Qt::white), QColor(242, 242, 242) },
        { Appearance::dark, QColor(30, 30, 32), QColor(44, 44, 46) },
        { Appearance::dark, QColor(40, 40, 43), QColor(52, 52, 55) },
        { Appearance::dark, QColor(53, 53, 53), QColor(66, 66, 66) } };
    const SystemColor named[] = { SystemColor::orange, SystemColor::red, SystemColor::green, SystemColor::yellow,
        SystemColor::blue, SystemColor::teal, SystemColor::purple, SystemColor::cyan, SystemColor::gray };
    for (const auto& [appearance, window, panel] : grounds)
        for (const SystemColor colour : named) {
            const QColor text = textColor(colour, appearance, window);
            for (const QColor& ground : { window, panel })
                EXPECT_GE(contrastRatio(text, ground), 4.5)
                    << int(colour) << " on " << ground.name().toStdString() << ": " << text.name().toStdString();
        }
    const QColor lightWindow(239, 239, 239);
    for (const SystemColor colour : { SystemColor::orange, SystemColor::red, SystemColor::green }) {
        const QColor deep = MeterChartStyle::byKey(colour == SystemColor::orange ? "orange"
                : colour == SystemColor::red                                     ? "red"
                                                                                 : "green")
                                ->resolve(Appearance::light);
        const QColor text = textColor(colour, Appearance::light, lightWindow);
        EXPECT_NEAR(text.hslHue(), deep.hslHue(), 4) << int(colour) << " " << text.name().toStdString();
        EXPECT_LE(text.lightness(), deep.lightness()) << int(colour);
    }
    const QColor darkWindow(30, 30, 32);
    EXPECT_EQ(textColor(SystemColor::orange, Appearance::dark, darkWindow),
        systemColor(SystemColor::orange, Appearance::dark));
    // Marks keep the standard colour, which as text would not read.
    EXPECT_LT(contrastRatio(systemColor(SystemColor::orange, Appearance::light), lightWindow), 2);
}

// A control's text given a system colour (the links "Get a free key", "Inspect", "Export CSV…")
// reads on the window in either appearance; the standard blue gave 4.0:1 on white.
TEST(MeterChartStyle, TextGivenASystemColourReadsOnTheWindow)
{
    const QPalette former = QApplication::palette();
    for (const QColor window : { QColor(Qt::white), QColor(30, 30, 32) }) {
        QPalette palette = former;
        palette.setColor(QPalette::Window, window);
        QApplication::setPalette(palette);
        QLabel link(QStringLiteral("Get a free key"));
        TextStyles::applyColor(link, SystemColor::blue);
        const QColor shown = link.palette().color(QPalette::WindowText);
        EXPECT_GE(contrastRatio(shown, window), 4.5)
            << shown.name().toStdString() << " on " << window.name().toStdString();
        EXPECT_NEAR(shown.hslHue(), systemColor(SystemColor::blue).hslHue(), 12);
    }
    QApplication::setPalette(former);
}

TEST(MeterChartStyle, SeriesAndProviderColours)
{
    const std::vector<std::pair<std::string, const NamedColor*>> series {
        { "memory.wired", &MeterChartStyle::purple() },
        { "cpu.system", &MeterChartStyle::purple() },
        { "wifi.noise", &MeterChartStyle::purple() },
        { "memory.compressed", &MeterChartStyle::teal() },
        { "storage.important", &MeterChartStyle::teal() },
        { "wifi.rate", &MeterChartStyle::teal() },
        { "memory.swap", &MeterChartStyle::orange() },
        { "battery.charge", &MeterChartStyle::green() },
        { "cpu.user", &MeterChartStyle::blue() },
        { "", &MeterChartStyle::blue() },
        { "Memory.Swap", &MeterChartStyle::blue() },
    };
    for (const auto& [key, expected] : series)
        EXPECT_EQ(&MeterChartStyle::seriesColor(key), expected) << key;
    EXPECT_EQ(&MeterChartStyle::providerColor("claude.work"), &MeterChartStyle::claudeAccount());
    EXPECT_EQ(&MeterChartStyle::providerColor("codex"), &MeterChartStyle::codex());
    EXPECT_EQ(&MeterChartStyle::providerColor("claude"), &MeterChartStyle::claude());
    EXPECT_EQ(&MeterChartStyle::providerColor("gemini"), &MeterChartStyle::blue());
}

TEST(MeterWindowLabels, WindowTitles)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "Weekly", "7-day window" },
        { "7-Day", "7-day window" },
        { "1 week", "7-day window" },
        { "7 DAYS", "7-day window" },
        { "Codex \xC2\xB7 1 week", "7-day window" },
        { "5 Hours", "5-hour window" },
        { "codex \xC2\xB7 5 hours", "5-hour window" },
        { "5-hour", "5-hour window" },
        { "5 hour", "5-hour window" },
        { "Monthly", "Monthly" },
        { "weekly ", "weekly " },
        { "", "" },
    };
    for (const auto& [title, label] : cases)
        EXPECT_EQ(MeterWindowLabels::windowLabel(title), label) << title;
}

TEST(MeterWindowLabels, ReadingTimeInTheCalendarsZone)
{
    const auto berlin = Calendar::named("Europe/Berlin").value();
    const Date date = berlin.instant(2025, 12, 11, 15, 5);
    EXPECT_EQ(MeterWindowLabels::readingTime(date, berlin, ClockText::HourCycle::twelveHour), "Dec 11, 3:05 PM");
    EXPECT_EQ(MeterWindowLabels::readingTime(date, berlin, ClockText::HourCycle::twentyFourHour), "Dec 11, 15:05");
    const Date midnight = berlin.instant(2025, 1, 2, 0, 7);
    EXPECT_EQ(MeterWindowLabels::readingTime(midnight, berlin, ClockText::HourCycle::twelveHour), "Jan 2, 12:07 AM");
    EXPECT_EQ(
        MeterWindowLabels::readingTime(berlin.instant(2025, 1, 2, 12, 0), berlin, ClockText::HourCycle::twelveHour),
        "Jan 2, 12:00 PM");
}

// A full time stamp with seconds, as the reading inspector and the comparison chart's marks say it.
TEST(ClockText, DateAndTimeWithSeconds)
{
    const LocalDateTime afternoon { .year = 2024, .month = 12, .day = 11, .hour = 15, .minute = 5, .second = 9 };
    EXPECT_EQ(
        ClockText::dateAndTimeWithSeconds(afternoon, ClockText::HourCycle::twelveHour), "Dec 11, 2024 at 3:05:09 PM");
    EXPECT_EQ(
        ClockText::dateAndTimeWithSeconds(afternoon, ClockText::HourCycle::twentyFourHour), "Dec 11, 2024 at 15:05:09");
}

} // namespace
} // namespace tallyvane
