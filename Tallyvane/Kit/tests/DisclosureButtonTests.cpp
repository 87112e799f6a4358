#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <functional>
#include <utility>

#include "Tallyvane/Kit/DisclosureButton.h"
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

} // namespace
} // namespace tallyvane
