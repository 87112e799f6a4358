#pragma once

#include <vector>

class QBoxLayout;
class QLabel;

namespace tallyvane::BaselineLabels {

// Stands labels of different fonts, already in `row`, on one text baseline. A box layout cannot do
// it by itself: it centres an item asked to sit on the baseline. Each label goes to the row's bottom
// and is lifted by how much less its font reaches below the baseline than the deepest one's does.
// Call it once the labels have their fonts.
void align(QBoxLayout& row, const std::vector<QLabel*>& labels);

} // namespace tallyvane::BaselineLabels
