/*
 * Checks a row of buttons of which one value is current: how replacing the choices treats the
 * buttons and the current value, and how the segments fill a given width. The layout tests put
 * pickers in a shown holder and run the event loop once, since geometry and pixels settle only
 * then. Widths are judged both from the buttons' geometry and from what is drawn.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

#include <string>
#include <vector>

#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/TestSupport/ButtonTitleInk.h"

namespace tallyvane {
namespace {

TEST(SegmentedPicker, OtherChoicesReplaceTheButtonsAndPickTheirValues)
{
    SegmentedPicker picker(QStringLiteral("Window"), { { "5h", "5-hour" }, { "7d", "7-day" } });
    picker.setCurrent("7d");
    // The QPointer turns null when its button is destroyed, so it tells a kept button from a new
    // one with the same value.
    QPointer<QAbstractButton> kept = picker.button("5h");
    picker.setChoices({ { "5h", "5-hour" }, { "7d", "7-day" } });
    EXPECT_EQ(picker.button("5h"), kept.data()) << "the same choices keep their buttons";
    EXPECT_EQ(picker.current(), "7d");

    picker.setChoices({ { "w", "Weekly" } });
    // No event loop has run since the replacement, so the old button must be gone at once and not
    // merely marked for later deletion.
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(picker.button("5h"), nullptr);
    EXPECT_EQ(picker.current(), "");
    // The search covers all descendants, so an old button left hidden in the picker would be
    // counted too.
    const auto buttons = picker.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), "Weekly");
    EXPECT_EQ(picker.layout()->count(), 2) << "the button and one stretch after it";
    std::vector<std::string> picked;
    QObject::connect(
        &picker, &SegmentedPicker::picked, [&picked](const std::string& value) { picked.push_back(value); });
    buttons.front()->click();
    EXPECT_EQ(picked, std::vector<std::string> { "w" });
    EXPECT_EQ(picker.current(), "w");
}

// The last column of the picker's middle row where something other than its background is drawn.
int rightmostDrawn(QWidget& picker)
{
    const QImage image = picker.grab().toImage();
    const int row = image.height() / 2;
    const QRgb background = picker.palette().color(QPalette::Window).rgb();
    if (const QString shots = qEnvironmentVariable("TALLYVANE_PIXEL_SHOTS"); !shots.isEmpty())
        image.save(shots + QStringLiteral("/picker-%1.png").arg(picker.accessibleName()));
    // Scanning from the right edge makes the first differing pixel the last drawn column; a row of
    // plain background gives -1.
    for (int x = image.width() - 1; x >= 0; --x)
        if (image.pixel(x, row) != background)
            return x;
    return -1;
}

TEST(SegmentedPicker, AGivenWidthIsSharedByTheSegments)
{
    QWidget holder;
    SegmentedPicker natural(QStringLiteral("natural"), { { "a", "Claude" }, { "b", "Codex" } }, &holder);
    SegmentedPicker wide(QStringLiteral("wide"), { { "a", "Claude" }, { "b", "Codex" } }, &holder);
    wide.setWidth(270);
    EXPECT_EQ(wide.width(), 270);
    // Other choices keep sharing the width.
    wide.setChoices({ { "a", "Claude" }, { "b", "Codex" }, { "c", "Gemini" } });
    holder.resize(600, 100);
    natural.setGeometry(0, 0, 270, natural.sizeHint().height());
    wide.move(0, 50);
    holder.show();
    QCoreApplication::processEvents();

    ASSERT_EQ(wide.width(), 270);
    EXPECT_EQ(wide.button("a")->geometry().left(), 0);
    // QRect's right() is the last column inside, so a width of 270 ends at 269.
    EXPECT_EQ(wide.button("c")->geometry().right(), 269);
    // Drawn: the last segment's frame reaches the right edge; without a width the segments stop short.
    EXPECT_GE(rightmostDrawn(wide), 266);
    EXPECT_LT(rightmostDrawn(natural), natural.button("b")->geometry().right() + 2);
    // Laid out in the same 270 points but with no width set, the buttons keep to their own size
    // and leave the rest empty.
    EXPECT_LT(natural.button("b")->geometry().right(), 240);
}

// Narrow buttons share a width below the style's least button widths with every title drawn whole;
// a button squeezed below its title shows it cut, and the measure says so.
TEST(SegmentedPicker, NarrowButtonsShareAShortWidthWithTitlesWhole)
{
    QWidget holder;
    SegmentedPicker picker(QStringLiteral("Period"), { { "l", "Live" }, { "1", "1h" }, { "12", "12h" } }, &holder);
    picker.allowNarrowButtons();
    picker.setWidth(130);
    QPushButton squeezed(QStringLiteral("Temperature"), &holder);
    // Far too narrow for its title: the counter-case that shows the measure does notice a cut.
    squeezed.setGeometry(0, 40, 40, 24);
    holder.resize(300, 80);
    holder.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(picker.width(), 130);
    for (const double ratio : { 1.0, 2.0 }) {
        // The image grows with the ratio, 600 by 160 pixels at 2x, while the drawing stays in the
        // holder's 300 by 80 points.
        QImage image(holder.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(holder.palette().color(QPalette::Window));
        holder.render(&image, {}, {}, QWidget::DrawChildren);
        EXPECT_EQ(cutTitles(image, ratio, picker), std::vector<std::string> {}) << ratio << "x";
        EXPECT_FALSE(buttonTitleInk(image, ratio, holder, squeezed).whole()) << ratio << "x";
    }
}

} // namespace
} // namespace tallyvane
