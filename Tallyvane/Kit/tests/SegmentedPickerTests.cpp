#include <gtest/gtest.h>

#include <QAbstractButton>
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

} // namespace
} // namespace tallyvane
