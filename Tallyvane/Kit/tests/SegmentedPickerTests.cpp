#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QPointer>

#include <string>
#include <vector>

#include "Tallyvane/Kit/SegmentedPicker.h"

namespace tallyvane {
namespace {

TEST(SegmentedPicker, OtherChoicesReplaceTheButtonsAndPickTheirValues)
{
    SegmentedPicker picker(QStringLiteral("Window"), { { "5h", "5-hour" }, { "7d", "7-day" } });
    picker.setCurrent("7d");
    QPointer<QAbstractButton> kept = picker.button("5h");
    picker.setChoices({ { "5h", "5-hour" }, { "7d", "7-day" } });
    EXPECT_EQ(picker.button("5h"), kept.data()) << "the same choices keep their buttons";
    EXPECT_EQ(picker.current(), "7d");

    picker.setChoices({ { "w", "Weekly" } });
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(picker.button("5h"), nullptr);
    EXPECT_EQ(picker.current(), "");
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
    EXPECT_EQ(wide.button("c")->geometry().right(), 269);
    // Drawn: the last segment's frame reaches the right edge; without a width the segments stop short.
    EXPECT_GE(rightmostDrawn(wide), 266);
    EXPECT_LT(rightmostDrawn(natural), natural.button("b")->geometry().right() + 2);
    EXPECT_LT(natural.button("b")->geometry().right(), 240);
}

} // namespace
} // namespace tallyvane
