#pragma once

class QLayout;
class QWidget;

namespace tallyvane {

// Empties a layout that is filled again on every redraw: its widgets are deleted, nested layouts
// emptied and deleted with it.
void clearLayout(QLayout* layout);

// Puts `fresh` where `part` stands in `layout` (or in one of its nested layouts), deletes `part`
// and the layout item that held it, and leaves `part` pointing at `fresh`, shown at once where
// `part` was (unless the caller hid it). A part the layout does not hold is left alone and `fresh`
// is deleted, so nothing is shown twice or leaked.
void replaceInLayout(QLayout& layout, QWidget*& part, QWidget* fresh);

} // namespace tallyvane
