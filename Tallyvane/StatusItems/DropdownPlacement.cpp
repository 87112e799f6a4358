#include "Tallyvane/StatusItems/DropdownPlacement.h"

#include <algorithm>

namespace tallyvane::DropdownPlacement {

int height(int contentHeight, const std::optional<QRect>& available)
{
    const int cap = available ? std::max(1, available->height() - kScreenMargin) : kHeightWithoutScreen;
    return std::clamp(contentHeight, 1, cap);
}

QRect frame(const std::optional<QRect>& itemGeometry, QPoint cursor, const std::optional<QRect>& available, QSize size)
{
    const QRect anchor = itemGeometry && itemGeometry->isValid() ? *itemGeometry : QRect(cursor, QSize(1, 1));
    int x = anchor.center().x() - size.width() / 2;
    int y = anchor.bottom() + 1;
    if (available && anchor.center().y() > available->center().y())
        y = anchor.top() - size.height();
    if (available) {
        x = std::clamp(x, available->left(), std::max(available->left(), available->right() + 1 - size.width()));
        y = std::clamp(y, available->top(), std::max(available->top(), available->bottom() + 1 - size.height()));
    }
    return { QPoint(x, y), size };
}

} // namespace tallyvane::DropdownPlacement
