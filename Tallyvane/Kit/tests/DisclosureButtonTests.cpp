#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/TitleInk.h"

namespace tallyvane {
namespace {

TEST(DisclosureButton, AccessibleValueFollowsTheState)
{
    DisclosureButton button(QStringLiteral("Details"));
    button.setTitles(QStringLiteral("Details"), QStringLiteral("Hide details"));
    auto* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Collapsed");
    EXPECT_TRUE(accessible->state().collapsed);
    button.click();
    EXPECT_EQ(accessible->text(QAccessible::Value), "Expanded");
    EXPECT_TRUE(accessible->state().expanded);
    EXPECT_EQ(button.text(), "Hide details");
}

// Open, the button looks as it does closed: no sunken frame or fill in either appearance.
TEST(DisclosureButton, OpenDrawsNoFrame)
{
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::ButtonText, Qt::black);
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::Button, QColor(52, 52, 56));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    for (const auto& palette : { light, dark }) {
        DisclosureButton button(QStringLiteral("Details"));
        button.setPalette(palette);
        button.resize(button.sizeHint() + QSize(20, 8));
        const auto drawn = [&] {
            QImage image(button.size(), QImage::Format_ARGB32);
            image.fill(palette.color(QPalette::Window));
            button.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const QImage closed = drawn();
        button.setExpanded(true);
        const QImage open = drawn();
        int differing = 0;
        for (int y = 0; y < open.height(); ++y)
            for (int x = 0; x < open.width(); ++x)
                differing += open.pixel(x, y) != closed.pixel(x, y);
        EXPECT_EQ(differing, 0) << "of " << open.width() * open.height() << " pixels";
        // Nothing but the title is drawn: the corners keep the window's colour.
        EXPECT_EQ(open.pixelColor(1, 1), palette.color(QPalette::Window));
        EXPECT_EQ(open.pixelColor(open.width() - 2, open.height() - 2), palette.color(QPalette::Window));
    }
}

// A title is shown whole wherever its row has room for it: beside a short wrapping heading once
// the title grows ("Details" to "Hide details"), and with a symbol and a chevron in a column, its
// font and title set after it joined the layout.
TEST(DisclosureButton, ATitleShowsWholeWhereTheRowHasRoom)
{
    // Whole-pixel advances fall short of a title's true width at some sizes and not at others.
    for (const double points : { 10.0, 10.5, 11.0, 12.0, 13.0 }) {
        SCOPED_TRACE(points);
        QWidget window;
        window.resize(360, 60);
        auto* row = new QHBoxLayout(&window);
        auto* heading = new QLabel(QStringLiteral("Wired connection"), &window);
        heading->setWordWrap(true);
        row->addWidget(heading, 1);
        row->addSpacing(8);
        auto* button = new DisclosureButton(QStringLiteral("Details"), &window);
        button->setTitles(QStringLiteral("Details"), QStringLiteral("Hide details"));
        QFont font = button->font();
        font.setPointSizeF(points);
        button->setFont(font);
        row->addWidget(button);
        window.show();
        QApplication::processEvents();
        button->click();
        QApplication::processEvents();
        EXPECT_GE(titleInkShare(*button), 0.98) << "drawn " << button->width() << " wide";
    }
    const std::function<void(DisclosureButton&)> alert = [](DisclosureButton& button) {
        QPixmap mark(12, 12);
        mark.fill(Qt::darkYellow);
        button.setIcon(QIcon(mark));
        button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QFont font = button.font();
        font.setPointSizeF(10);
        button.setFont(font);
        const QString title = QStringLiteral("Strong wind on the lake shore");
        button.setTitles(title, title, true);
    };
    {
        QWidget window;
        window.resize(380, 80);
        auto* column = new QVBoxLayout(&window);
        auto* button = new DisclosureButton(QString(), &window);
        column->addWidget(button, 0, Qt::AlignLeft);
        column->addStretch(1);
        window.show();
        QApplication::processEvents();
        alert(*button);
        QApplication::processEvents();
        EXPECT_GE(titleInkShare(*button), 0.98) << "drawn " << button->width() << " wide";
    }
    // Where the row has no room, a title that wraps runs onto more lines and is drawn whole; one
    // that does not ends in an ellipsis.
    for (const bool wraps : { true, false }) {
        SCOPED_TRACE(wraps ? "wraps" : "elides");
        QWidget window;
        window.resize(150, 120);
        auto* column = new QVBoxLayout(&window);
        auto* button = new DisclosureButton(QString(), &window);
        button->setWrapsTitle(wraps);
        column->addWidget(button, 0, Qt::AlignLeft);
        column->addStretch(1);
        alert(*button);
        window.show();
        QApplication::processEvents();
        const int oneLine = button->sizeHint().height();
        EXPECT_LE(button->geometry().right(), window.width());
        if (wraps) {
            EXPECT_GE(titleInkShare(*button), 0.98);
            EXPECT_GT(button->height(), oneLine + button->fontMetrics().lineSpacing() / 2);
        } else {
            EXPECT_LT(titleInkShare(*button), 0.9);
        }
    }
}

// The light and the dark window a chevron is drawn on.
std::pair<QPalette, QPalette> chevronGrounds()
{
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Window, QColor(246, 246, 246));
    light.setColor(QPalette::ButtonText, QColor(29, 29, 31));
    QPalette dark = darkened(light);
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    return { light, dark };
}

// The chevron reads on its ground in either appearance (3:1 at least), whether the icon theme
// gives it or the button draws its own: a theme's dark symbolic icon is lost on a dark window.
TEST(DisclosureButton, TheChevronReadsInEitherAppearance)
{
    const QString formerTheme = QIcon::themeName();
    const QStringList formerPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(formerPaths + QStringList { QStringLiteral("/usr/share/icons") });
    auto [light, dark] = chevronGrounds();
    struct Theme {
        const char* name;
        bool themed;
    };
    for (const Theme theme : { Theme { "Adwaita", true }, Theme { "no-such-theme", false } }) {
        QIcon::setThemeName(QString::fromLatin1(theme.name));
        if (theme.themed && !QIcon::hasThemeIcon(QStringLiteral("pan-down-symbolic"))) {
            ADD_FAILURE() << "Adwaita, whose symbolic chevron this is about, is not in /usr/share/icons";
            continue;
        }
        for (const bool expanded : { false, true })
            for (const bool isDark : { false, true }) {
                const QPalette& palette = isDark ? dark : light;
                SCOPED_TRACE(
                    std::string(theme.name) + (expanded ? " open " : " closed ") + (isDark ? "dark" : "light"));
                DisclosureButton button { QString() };
                button.setTitles(QStringLiteral("Details"), QStringLiteral("Details"), true);
                button.setExpanded(expanded);
                button.setPalette(palette);
                button.resize(button.sizeHint());
                const qreal ratio = 2;
                QImage image(button.size() * ratio, QImage::Format_ARGB32);
                image.setDevicePixelRatio(ratio);
                image.fill(palette.color(QPalette::Window));
                button.render(&image, {}, {}, QWidget::DrawChildren);
                keepPixelShot(image,
                    QStringLiteral("disclosure-chevron-%1-%2-%3")
                        .arg(theme.themed ? "themed" : "own")
                        .arg(expanded ? "open" : "closed")
                        .arg(isDark ? "dark" : "light"));
                // The chevron's column ends the button: as wide as three fifths of a line is high.
                const int side = std::max(8, button.fontMetrics().height() * 3 / 5);
                QImage chevron = image.copy(
                    QRect(QPoint(int((button.width() - side) * ratio), 0), QSize(int(side * ratio), image.height())));
                chevron.setDevicePixelRatio(1);
                EXPECT_GE(strongestInkContrast(chevron, palette.color(QPalette::Window)), 3.0);
            }
    }
    QIcon::setThemeSearchPaths(formerPaths);
    QIcon::setThemeName(formerTheme);
}

// The chevron's stroke stands four points after the title's last letter, whether the icon theme
// gives it or the button draws its own, open and closed, light and dark, at 1x and 2x.
TEST(DisclosureButton, TheChevronStandsFourPointsAfterTheTitle)
{
    const QString formerTheme = QIcon::themeName();
    const QStringList formerPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(formerPaths + QStringList { QStringLiteral("/usr/share/icons") });
    auto [light, dark] = chevronGrounds();
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    for (const char* theme : { "Adwaita", "no-such-theme" }) {
        QIcon::setThemeName(QString::fromLatin1(theme));
        for (const bool expanded : { false, true })
            for (const bool isDark : { false, true })
                for (const qreal ratio : { 1.0, 2.0 }) {
                    const QPalette& palette = isDark ? dark : light;
                    const std::string look = std::string(theme) + (expanded ? " open " : " closed ")
                        + (isDark ? "dark " : "light ") + (ratio > 1 ? "2x" : "1x");
                    SCOPED_TRACE(look);
                    DisclosureButton button { QString() };
                    button.setTitles(QStringLiteral("Details"), QStringLiteral("Details"), true);
                    button.setExpanded(expanded);
                    button.setPalette(palette);
                    button.resize(button.sizeHint());
                    QImage image(button.size() * ratio, QImage::Format_ARGB32);
                    image.setDevicePixelRatio(ratio);
                    image.fill(palette.color(QPalette::Window));
                    button.render(&image, {}, {}, QWidget::DrawChildren);
                    keepPixelShot(image, QStringLiteral("disclosure-gap-%1").arg(QString::fromStdString(look)));
                    const QColor ground = palette.color(QPalette::Window);
                    const auto inkedColumn = [&](int x) {
                        for (int y = 0; y < image.height(); ++y) {
                            const QColor seen = image.pixelColor(x, y);
                            if (std::max({ std::abs(seen.red() - ground.red()), std::abs(seen.green() - ground.green()),
                                    std::abs(seen.blue() - ground.blue()) })
                                > 60)
                                return true;
                        }
                        return false;
                    };
                    // The widest run of bare columns between inked ones: the gap before the chevron,
                    // wider than any between two letters.
                    int gap = 0, run = 0;
                    bool seenInk = false;
                    for (int x = 0; x < image.width(); ++x) {
                        if (inkedColumn(x)) {
                            if (seenInk)
                                gap = std::max(gap, run);
                            seenInk = true;
                            run = 0;
                        } else {
                            ++run;
                        }
                    }
                    EXPECT_GE(gap, 3 * ratio) << "the chevron touches the title";
                    EXPECT_LE(gap, 5 * ratio) << "the chevron stands " << gap / ratio << " points after the title";
                }
    }
    QIcon::setThemeSearchPaths(formerPaths);
    QIcon::setThemeName(formerTheme);
}

} // namespace
} // namespace tallyvane
