#pragma once

class QLayout;

namespace tallyvane {

// Empties a layout that is filled again on every redraw: its widgets are deleted, nested layouts
// emptied and deleted with it.
void clearLayout(QLayout* layout);

} // namespace tallyvane
