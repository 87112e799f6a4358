#include <gtest/gtest.h>

#include <QAccessible>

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

} // namespace
} // namespace tallyvane
