#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>

#include <utility>

#include "Tallyvane/Kit/DisclosureButton.h"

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

} // namespace
} // namespace tallyvane
