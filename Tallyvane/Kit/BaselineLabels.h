#pragma once

#include <vector>

class QAbstractButton;
class QBoxLayout;
class QLabel;

namespace tallyvane::BaselineLabels {

// Stands labels of different fonts, already in `row`, on their first line's text baseline. A box
// layout cannot do it by itself: it centres an item asked to sit on the baseline. Each label goes
// to the row's top and is lowered by how much less its font rises above the baseline than the
// tallest one's does, so a label that wraps keeps its first line on the others' baseline.
// Call it once the labels have their fonts.
void align(QBoxLayout& row, const std::vector<QLabel*>& labels);

// Stands a one-line text button, already in `row`, on `label`'s first baseline, to a quarter of a
// pixel. Styles draw a button's title centred in its height, so both go to the row's top, the
// label is lowered when its baseline lies higher, and the button is made taller by twice how far
// its title must then come down. Call it once both have their fonts.
void alignButton(QBoxLayout& row, QLabel& label, QAbstractButton& button);

} // namespace tallyvane::BaselineLabels
