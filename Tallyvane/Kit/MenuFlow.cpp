/*
 * Wraps children of fixed size into rows and offers that flow as a Qt layout. All wrapping is
 * decided in rows(); sizeThatFits and placeSubviews both call it, so the height reported for a
 * width agrees with the placement at that width. MenuFlowLayout feeds them the size hints of its
 * shown items, measured afresh at each call, and handles the contents margins itself. Keep the
 * spacing, the inner width and the item filter the same in heightForWidth and setGeometry, or rows
 * will fall outside the height that was granted.
 */
#include "Tallyvane/Kit/MenuFlow.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tallyvane {

namespace MenuFlow {

std::vector<Row> rows(const std::vector<Size>& children, double maxWidth, double spacing)
{
    std::vector<Row> result;
    Row current;
    for (std::size_t index = 0; index < children.size(); ++index) {
        const Size& child = children[index];
        double gap = 0;
        if (!current.items.empty()) {
            // Only a child that has a neighbour in its row is tested, so one wider than maxWidth
            // gets a row to itself instead of leaving an empty row before it. An exact fit stays.
            // With widths 40, 40, 40, spacing 5 and maxWidth 90, the second child makes 85 and
            // stays; the third would make 130 and wraps.
            if (maxWidth < current.width + spacing + child.width) {
                // Worked out before `current` is replaced, because it needs the finished row's y
                // and height.
                const double nextY = current.y + current.height + spacing;
                result.push_back(std::move(current));
                current = Row { {}, 0, 0, nextY };
            } else {
                gap = spacing;
            }
        }
        current.items.push_back(index);
        current.width += child.width + gap;
        current.height = std::max(current.height, child.height);
    }
    // The loop pushes a row only when the next one starts, so the last is pushed here. No children
    // give no rows.
    if (!current.items.empty())
        result.push_back(std::move(current));
    return result;
}

Size sizeThatFits(const std::vector<Size>& children, std::optional<double> proposedWidth, double spacing)
{
    // Without a proposed width the limit is infinite, so nothing wraps and the widest row is the
    // single row holding all children.
    const auto built = rows(children, proposedWidth.value_or(std::numeric_limits<double>::infinity()), spacing);
    double widest = 0;
    for (const auto& row : built)
        widest = std::max(widest, row.width);
    // The last row's bottom edge is the whole height: two rows 20 high with spacing 5 give 25 + 20
    // = 45, with no spacing after the last.
    const double height = built.empty() ? 0 : built.back().y + built.back().height;
    return { proposedWidth.value_or(widest), height };
}

std::vector<Placement> placeSubviews(
    const std::vector<Size>& children, double left, double top, double width, double spacing)
{
    // Filled by child index, so placements line up with `children` whatever row each one lands in.
    std::vector<Placement> result(children.size());
    for (const auto& row : rows(children, width, spacing)) {
        double x = left;
        for (std::size_t index : row.items) {
            result[index] = { x, top + row.y };
            x += children[index].width + spacing;
        }
    }
    return result;
}

} // namespace MenuFlow

MenuFlowLayout::MenuFlowLayout(QWidget* parent, double spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

MenuFlowLayout::~MenuFlowLayout()
{
    // The layout owns its items. Deleting a widget's item leaves the widget itself to its parent.
    qDeleteAll(m_items);
}

void MenuFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* MenuFlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range is an
    // ordinary call here.
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* MenuFlowLayout::takeAt(int index)
{
    // The item leaves the list, so the caller now owns it and the destructor will not delete it.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QLayoutItem*> MenuFlowLayout::shownItems() const
{
    // A hidden child takes no place in the flow, as in Qt's own layouts.
    QList<QLayoutItem*> shown;
    for (auto* item : m_items)
        if (!item->isEmpty())
            shown.append(item);
    return shown;
}

std::vector<MenuFlow::Size> MenuFlowLayout::childSizes(const QList<QLayoutItem*>& items)
{
    // Children are measured at their ideal size and never squeezed.
    std::vector<MenuFlow::Size> sizes;
    sizes.reserve(std::size_t(items.size()));
    for (const auto* item : items) {
        const QSize hint = item->sizeHint();
        sizes.push_back({ double(hint.width()), double(hint.height()) });
    }
    return sizes;
}

// The contents margins pad the flow on every side: its rows wrap within what they leave.
QSize MenuFlowLayout::sizeHint() const
{
    const auto size = MenuFlow::sizeThatFits(childSizes(shownItems()), std::nullopt, m_spacing);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(size.width)), int(std::ceil(size.height)))
        + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize MenuFlowLayout::minimumSize() const
{
    // Only the margins are demanded, so the layout does not hold its parent to the width of an
    // unwrapped row.
    const QMargins margins = contentsMargins();
    return { margins.left() + margins.right(), margins.top() + margins.bottom() };
}

int MenuFlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // If the margins take more than the width, this goes negative and each child simply gets its
    // own row.
    const double inner = double(width - margins.left() - margins.right());
    return int(std::ceil(MenuFlow::sizeThatFits(childSizes(shownItems()), inner, m_spacing).height)) + margins.top()
        + margins.bottom();
}

void MenuFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Taken once, so that one index means the same item in `shown`, `sizes` and `placements`.
    const auto shown = shownItems();
    const auto sizes = childSizes(shown);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const auto placements = MenuFlow::placeSubviews(sizes, inner.left(), inner.top(), inner.width(), m_spacing);
    for (int index = 0; index < shown.size(); ++index) {
        const auto& size = sizes[std::size_t(index)];
        const auto& at = placements[std::size_t(index)];
        shown[index]->setGeometry(
            QRect(int(std::lround(at.x)), int(std::lround(at.y)), int(size.width), int(size.height)));
    }
}

} // namespace tallyvane
