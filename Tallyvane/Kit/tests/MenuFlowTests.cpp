/*
 * Checks the wrapping arithmetic of MenuFlow on plain sizes, then the same flow through
 * MenuFlowLayout on real widgets. Children fill a row from the left with a gap of 5 until the next
 * would pass the width; a row is as tall as its tallest child, and the next starts one gap below
 * it.
 */
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "Tallyvane/Kit/MenuFlow.h"

namespace tallyvane {
namespace {

using MenuFlow::Row;
using MenuFlow::Size;

TEST(MenuFlow, Rows)
{
    struct Case {
        const char* name;
        std::vector<Size> children;
        double width;
        // Each expected row lists child indices, width, height and top. In the first case 40 + 5 +
        // 40 = 85, a further 5 + 30 would pass 100, and the second row starts at 12 + 5 = 17.
        std::vector<Row> expected;
    };
    const std::vector<Case> cases {
        { "wraps when the next child would not fit", { { 40, 10 }, { 40, 12 }, { 30, 8 } }, 100,
            { { { 0, 1 }, 85, 12, 0 }, { { 2 }, 30, 8, 17 } } },
        { "exactly fitting child stays", { { 40, 10 }, { 55, 10 } }, 100, { { { 0, 1 }, 100, 10, 0 } } },
        { "a child wider than the width sits alone, no empty row before it", { { 150, 10 }, { 20, 10 } }, 100,
            { { { 0 }, 150, 10, 0 }, { { 1 }, 20, 10, 15 } } },
        { "wide child after others starts its own row", { { 20, 10 }, { 150, 30 }, { 20, 10 } }, 100,
            { { { 0 }, 20, 10, 0 }, { { 1 }, 150, 30, 15 }, { { 2 }, 20, 10, 50 } } },
        { "no children, no rows", {}, 100, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuFlow::rows(c.children, c.width, 5), c.expected) << c.name;
}

TEST(MenuFlow, SizeAndPlacement)
{
    const std::vector<Size> children { { 40, 10 }, { 40, 20 }, { 30, 8 } };
    // The proposed width is returned, not the 85 the widest row uses; the height is 20 + 5 + 8 =
    // 33.
    EXPECT_EQ(MenuFlow::sizeThatFits(children, 100.0, 5), (Size { 100, 33 }));
    // Without a proposed width everything is one row.
    EXPECT_EQ(MenuFlow::sizeThatFits(children, std::nullopt, 5), (Size { 120, 20 }));
    EXPECT_EQ(MenuFlow::sizeThatFits({}, std::nullopt, 5), (Size { 0, 0 }));
    EXPECT_EQ(MenuFlow::sizeThatFits({}, 80.0, 5), (Size { 80, 0 }));
    // Children of one row share its top edge; rows are left-aligned at the bounds.
    const auto placed = MenuFlow::placeSubviews(children, 7, 3, 100, 5);
    // The second child starts at 7 + 40 + 5 = 52, the second row at 3 + 20 + 5 = 28.
    EXPECT_EQ(placed, (std::vector<MenuFlow::Placement> { { 7, 3 }, { 52, 3 }, { 7, 28 } }));
}

TEST(MenuFlowLayout, PlacesWidgetsAtTheirIdealSize)
{
    QWidget container;
    auto* layout = new MenuFlowLayout(&container, 5);
    std::vector<QWidget*> children;
    for (int width : { 40, 40, 30 }) {
        auto* child = new QWidget;
        child->setFixedSize(width, width == 30 ? 8 : 10);
        layout->addWidget(child);
        children.push_back(child);
    }
    // Two rows: 10 + 5 + 8 = 23. The container is never shown, yet its children count until one is
    // hidden explicitly.
    EXPECT_EQ(layout->heightForWidth(100), 23);
    EXPECT_EQ(layout->sizeHint(), QSize(120, 10));
    layout->setGeometry(QRect(0, 0, 100, 23));
    EXPECT_EQ(children[0]->geometry(), QRect(0, 0, 40, 10));
    EXPECT_EQ(children[1]->geometry(), QRect(45, 0, 40, 10));
    EXPECT_EQ(children[2]->geometry(), QRect(0, 15, 30, 8));

    // A hidden child takes neither width nor a gap: the other two share the first row.
    children[1]->hide();
    EXPECT_EQ(layout->sizeHint(), QSize(75, 10));
    EXPECT_EQ(layout->heightForWidth(100), 10);
    layout->setGeometry(QRect(0, 0, 100, 10));
    EXPECT_EQ(children[2]->geometry(), QRect(45, 0, 30, 8));
}

} // namespace
} // namespace tallyvane
