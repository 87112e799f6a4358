#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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

    // AT-SPI exports no text value: the figures also stand as the description, unless the widget
    // has its own.
    AccessibleElement::setValue(combined.widget, QStringLiteral("42% used. Resets 4:41 PM"));
    EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("42% used. Resets 4:41 PM"));
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("42% used. Resets 4:41 PM"));
    combined.widget.setAccessibleDescription(QStringLiteral("Claude's weekly window"));
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("Claude's weekly window"));
}

// A disclosure says whether it is open in its value and, for AT-SPI, in its states; the state is
// not repeated as a description.
TEST(AccessibleElement, ADisclosureIsExpandableAndSaysWhetherItIsOpen)
{
    Cell cell(true);
    auto* element = QAccessible::queryAccessibleInterface(&cell.widget);
    ASSERT_TRUE(element);
    EXPECT_FALSE(element->state().expandable);
    for (const bool expanded : { true, false, true }) {
        AccessibleElement::setExpanded(cell.widget, expanded);
        EXPECT_TRUE(element->state().expandable);
        EXPECT_EQ(element->state().expanded, expanded);
        EXPECT_EQ(element->state().collapsed, !expanded);
        EXPECT_EQ(
            element->text(QAccessible::Value), expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
        EXPECT_EQ(element->text(QAccessible::Description), QString());
    }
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

// A row read as one keeps its button reachable, and a hidden badge beside the texts is no element.
TEST(AccessibleElement, ACombinedRowOffersItsButtonAndAHiddenBadgeIsLeftOut)
{
    QWidget row;
    AccessibleElement::combine(row);
    auto* layout = new QHBoxLayout(&row);
    layout->addWidget(new QLabel(QStringLiteral("Disk almost full"), &row));
    auto* open = new QPushButton(QStringLiteral("Open System"), &row);
    layout->addWidget(open);
    row.setAccessibleName(QStringLiteral("Disk almost full"));
    auto* element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(element);
    ASSERT_EQ(element->childCount(), 1);
    QAccessibleInterface* button = element->child(0);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->object(), open);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Open System"));
    EXPECT_EQ(element->indexOfChild(button), 0);
    EXPECT_EQ(button->parent(), element);

    QWidget header;
    auto* headerLayout = new QHBoxLayout(&header);
    auto* badge = new QWidget(&header);
    AccessibleElement::hide(*badge);
    headerLayout->addWidget(badge);
    auto* name = new QLabel(QStringLiteral("System"), &header);
    headerLayout->addWidget(name);
    auto* group = QAccessible::queryAccessibleInterface(&header);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->object(), name);
    EXPECT_EQ(group->indexOfChild(QAccessible::queryAccessibleInterface(badge)), -1);
}

} // namespace
} // namespace tallyvane
