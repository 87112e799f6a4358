/*
 * Checks replaceInLayout on a small column with a nested row. Each test builds its own Column,
 * calls the function once, then reads the layout, the caller's pointer and QPointers that turn
 * null when their widget is destroyed. No event loop runs before those checks, so a deferred
 * deletion would fail them.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "Tallyvane/Kit/LayoutClearing.h"

namespace tallyvane {
namespace {

// A column of a header and a row of two labels, the row being a nested layout.
struct Column {
    QWidget host;
    QBoxLayout* column = new QVBoxLayout(&host);
    QBoxLayout* row = new QHBoxLayout;
    QWidget* header = new QLabel(QStringLiteral("header"), &host);
    QWidget* left = new QLabel(QStringLiteral("left"), &host);
    QWidget* right = new QLabel(QStringLiteral("right"), &host);

    Column()
    {
        column->addWidget(header);
        column->addLayout(row);
        row->addWidget(left);
        row->addWidget(right);
    }
};

TEST(ReplaceInLayout, FreshPartTakesThePlaceOfTheFormerWhichIsFreed)
{
    struct Case {
        const char* name;
        QWidget* Column::*part;
        QBoxLayout* Column::*holder;
    };
    const Case cases[] = {
        { "directly in the layout", &Column::header, &Column::column },
        { "in a nested layout", &Column::right, &Column::row },
    };
    for (const auto& [name, member, holder] : cases) {
        SCOPED_TRACE(name);
        Column fixture;
        // A reference to the fixture's own member, so the new pointer written by the call shows up
        // here.
        QWidget*& part = fixture.*member;
        QLayout* layout = fixture.*holder;
        const int index = layout->indexOf(part);
        QPointer<QWidget> former = part;
        auto* fresh = new QLabel(QStringLiteral("fresh"), &fixture.host);

        // The outer column is passed even when the part sits in the row, so the nested case passes
        // only if the search goes into sublayouts.
        replaceInLayout(*fixture.column, part, fresh);

        EXPECT_TRUE(former.isNull());
        EXPECT_EQ(part, fresh);
        EXPECT_EQ(layout->indexOf(fresh), index);
        EXPECT_EQ(layout->count(), 2);
    }
}

TEST(ReplaceInLayout, APartTheLayoutDoesNotHoldIsLeftAloneAndTheFreshOneFreed)
{
    Column fixture;
    // Lives on the stack, so deleting it in the call would be an error.
    QWidget stray;
    QWidget* part = &stray;
    QPointer<QWidget> fresh = new QLabel(QStringLiteral("fresh"), &fixture.host);

    replaceInLayout(*fixture.row, part, fresh);

    EXPECT_EQ(part, &stray);
    EXPECT_TRUE(fresh.isNull());
    EXPECT_EQ(fixture.row->count(), 2);
}

} // namespace
} // namespace tallyvane
