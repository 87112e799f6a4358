/*
 * Works out where a dropdown opens beside a tray item, in two steps that share no state: anchor
 * settles the item's rectangle and the panel's edge, and frame turns these, the available area and
 * the wanted size into a rectangle. QRect's right and bottom are the last pixels inside it, hence
 * the + 1 and - 1 in the sums.
 */
#include "Tallyvane/StatusItems/DropdownPlacement.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tallyvane::DropdownPlacement {

namespace {

// `start` moved so that a span of `length` lies within [low, high], or starts at `low` when it
// cannot.
int within(int start, int length, int low, int high)
{
    // std::clamp needs its bounds in order, so the upper one is raised to `low` for a span that is
    // too long. Within [0, 99], a span of 30 starting at 90 moves to 70, and one of 150 starts at
    // 0.
    return std::clamp(start, low, std::max(low, high + 1 - length));
}

PanelEdge nearestScreenEdge(QPoint point, const QRect& screen)
{
    // The order settles ties, as min_element keeps the first of equals: a point equally near the
    // top and the left gives top.
    const std::array<std::pair<int, PanelEdge>, 4> distances { {
        { point.y() - screen.top(), PanelEdge::top },
        { screen.bottom() - point.y(), PanelEdge::bottom },
        { point.x() - screen.left(), PanelEdge::left },
        { screen.right() - point.x(), PanelEdge::right },
    } };
    return std::ranges::min_element(distances, {}, &std::pair<int, PanelEdge>::first)->second;
}

} // namespace

std::string_view name(PanelEdge edge)
{
    switch (edge) {
    case PanelEdge::top:
        return "top";
    case PanelEdge::bottom:
        return "bottom";
    case PanelEdge::left:
        return "left";
    case PanelEdge::right:
        return "right";
    }
    return "top";
}

Anchor anchor(const std::optional<QRect>& itemGeometry, QPoint cursor, const std::optional<QRect>& screen,
    const std::optional<QRect>& available)
{
    // The cursor's rectangle is one pixel, not empty, because an empty QRect ends before it starts
    // and would upset the comparisons below.
    const QRect rect = itemGeometry && itemGeometry->isValid() ? *itemGeometry : QRect(cursor, QSize(1, 1));
    if (available) {
        // The comparison is strict: with the area starting at row 30, an item ending at row 29
        // gives top, while one reaching row 30 overlaps the area and falls through to the nearest
        // edge.
        if (rect.bottom() < available->top())
            return { rect, PanelEdge::top };
        if (rect.top() > available->bottom())
            return { rect, PanelEdge::bottom };
        if (rect.right() < available->left())
            return { rect, PanelEdge::left };
        if (rect.left() > available->right())
            return { rect, PanelEdge::right };
    }
    if (const auto& area = screen ? screen : available)
        return { rect, nearestScreenEdge(rect.center(), *area) };
    return { rect, PanelEdge::top };
}

QRect frame(const Anchor& anchor, const std::optional<QRect>& available, QSize wanted)
{
    const QRect& at = anchor.rect;
    const int width = std::max(1, wanted.width());
    int height = std::max(1, wanted.height());
    if (!available) {
        height = std::min(height, kHeightWithoutScreen);
        switch (anchor.edge) {
        case PanelEdge::top:
            return { at.center().x() - width / 2, at.bottom() + 1, width, height };
        case PanelEdge::bottom:
            return { at.center().x() - width / 2, at.top() - height, width, height };
        case PanelEdge::left:
            return { at.right() + 1, at.top(), width, height };
        case PanelEdge::right:
            return { at.left() - width, at.top(), width, height };
        }
    }
    const QRect& area = *available;
    height = std::min(height, std::max(1, area.height() - kScreenMargin));
    const int centredX = within(at.center().x() - width / 2, width, area.left(), area.right());
    switch (anchor.edge) {
    case PanelEdge::top: {
        // Clamping into the area leaves at least one row, so the height stays positive. For an
        // item ending at row 29, an area of rows 30 to 1079 and a wanted height of 2000, the top
        // is 30 and the margin limits the height to 1010.
        const int top = std::clamp(at.bottom() + 1, area.top(), area.bottom());
        height = std::min(height, area.bottom() + 1 - top);
        return { centredX, top, width, height };
    }
    case PanelEdge::bottom: {
        // The last row is fixed and the top follows from the height: an item starting at row 1050
        // under an area of rows 0 to 1049 puts a dropdown 300 tall at row 750.
        const int bottom = std::clamp(at.top() - 1, area.top(), area.bottom());
        height = std::min(height, bottom + 1 - area.top());
        return { centredX, bottom + 1 - height, width, height };
    }
    case PanelEdge::left: {
        const int left = std::clamp(at.right() + 1, area.left(), area.right());
        // The frame starts level with the item and moves up when it would run past the area: in
        // rows 0 to 999, an item at 900 and a height of 300 give 700.
        return { left, within(at.top(), height, area.top(), area.bottom()), width, height };
    }
    case PanelEdge::right: {
        const int right = std::clamp(at.left() - 1, area.left(), area.right());
        return { right + 1 - width, within(at.top(), height, area.top(), area.bottom()), width, height };
    }
    }
    return { centredX, area.top(), width, height };
}

} // namespace tallyvane::DropdownPlacement
