#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "Tallyvane/Kit/AccessibleElement.h"

namespace tallyvane {
namespace {

// A label over a value, as the dashboards' cells are.
struct Cell {
    QWidget widget;
    explicit Cell(bool combined)
    {
        if (combined)
            AccessibleElement::combine(widget);
        auto* column = new QVBoxLayout(&widget);
        column->addWidget(new QLabel(QStringLiteral("Wind"), &widget));
        column->addWidget(new QLabel(QStringLiteral("14 km/h"), &widget));
        widget.setAccessibleName(QStringLiteral("Wind, 14 km/h"));
    }
};

TEST(AccessibleElement, ACombinedCellIsOneElementAndAValueIsAValue)
{
    Cell plain(false);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain.widget)->childCount(), 2);

    Cell combined(true);
    auto* cell = QAccessible::queryAccessibleInterface(&combined.widget);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->childCount(), 0);
    EXPECT_EQ(cell->child(0), nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Wind, 14 km/h"));

    AccessibleElement::setValue(combined.widget, QStringLiteral("Expanded"));
    EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("Expanded"));
    EXPECT_EQ(cell->text(QAccessible::Description), QString());
    AccessibleElement::setValue(combined.widget, QStringLiteral("Collapsed"));
    EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("Collapsed"));
}

// A selected element says so in its state and nowhere offers a check box.
TEST(AccessibleElement, SelectionIsAStateOfTheElement)
{
    Cell cell(true);
    AccessibleElement::setSelected(cell.widget, true);
    auto* element = QAccessible::queryAccessibleInterface(&cell.widget);
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->state().selected);
    EXPECT_FALSE(element->state().checkable);
    AccessibleElement::setSelected(cell.widget, false);
    EXPECT_FALSE(element->state().selected);
    EXPECT_EQ(element->childCount(), 0);
}

} // namespace
} // namespace tallyvane
