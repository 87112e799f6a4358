#pragma once

#include <QString>

#include <functional>
#include <string>

#include "Tallyvane/Kit/SegmentedPicker.h"

class QBoxLayout;
class QColor;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Pieces the dashboards' sections share.
namespace tallyvane::DashboardParts {

// A thin horizontal rule.
QFrame* divider(QWidget* parent);
// The dashboard's body: a frameless area that scrolls vertically only, and the column of sections
// inside it. The caller fills the column, then hands `content` to the area.
struct ScrollingColumn {
    QScrollArea* area;
    QWidget* content;
    QVBoxLayout* column;
};
ScrollingColumn scrollingColumn(QWidget* parent, int margin, int spacing);
// A symbol sized to text of `points`, tinted with `colour` again at every palette change, hidden
// from assistive technology.
QLabel* symbolLabel(const std::string& symbol, double points, std::function<QColor()> colour, QWidget* parent);
// A section's header: a 13-point semibold title, then a picker of `width` at the trailing end,
// added to `into`. The picker's label is for assistive technology only.
SegmentedPicker* pickerHeader(QBoxLayout* into, const std::string& title, const QString& pickerLabel,
    const SegmentedPicker::Choices& choices, int width, const std::string& current, QWidget* parent);
// A title in the secondary colour at the top, the value aligned to the trailing edge and wrapped;
// both selectable.
QWidget* detailRow(const std::string& title, const std::string& value, QWidget* parent);
// Shows other texts in a row `detailRow` made; unchanged texts are left alone, so nothing is laid
// out again for them.
void setDetailRow(QWidget& row, const std::string& title, const std::string& value);

} // namespace tallyvane::DashboardParts
