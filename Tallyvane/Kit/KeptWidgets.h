#pragma once

#include <algorithm>
#include <utility>
#include <vector>

class QBoxLayout;
class QWidget;

namespace tallyvane {

// The widgets of a list shown again with new items, in the items' order: the widget that `matches`
// an item is kept and given it by `update`, an item without one gets a widget from `make`, and the
// widgets no item matches are deleted (so nothing inside them may be what led here).
template <class Widget, class Item, class Matches, class Make, class Update>
std::vector<Widget*> keepWidgets(
    std::vector<Widget*> shown, std::vector<Item> items, Matches matches, Make make, Update update)
{
    std::vector<Widget*> next;
    next.reserve(items.size());
    for (auto& item : items) {
        const auto kept = std::ranges::find_if(shown, [&](const Widget* widget) { return matches(*widget, item); });
        if (kept == shown.end()) {
            next.push_back(make(std::move(item)));
            continue;
        }
        update(**kept, std::move(item));
        next.push_back(*kept);
        shown.erase(kept);
    }
    for (auto* gone : shown)
        delete gone;
    return next;
}

// Lays `order` out in `layout`, each shown: when the layout's widgets are others or in another
// order, it is emptied (spacers too; the widgets left out are hidden) and filled again, the widgets also
// raised in turn so their order among their parent's children, which a screen reader follows, is
// the one shown. Returns whether it was filled again.
bool placeInOrder(QBoxLayout& layout, const std::vector<QWidget*>& order);

} // namespace tallyvane
