#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "Tallyvane/Charts/TextStyles.h"

class QLabel;
class QTableWidget;
class QVBoxLayout;

// Small building blocks the bandwidth pages share.
namespace tallyvane::PageWidgets {

// A plain-text label (outside text is never read as markup) in a style and tone, wrapping.
QLabel* label(const std::string& text, TextStyle style, Tone tone, QWidget* parent);
// A column with no margins and the given spacing.
QVBoxLayout* column(QWidget* owner, int spacing);
// A read-only table without selection: the titles, then one row of cells per line, every cell
// plain text in the callout font; columns fit their cells, the first at least `firstWidth` wide.
QTableWidget* table(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows,
    int height, int firstWidth, QWidget* parent);
// Metric tiles side by side, at least 120 wide, 12 apart.
QWidget* metricGrid(const std::vector<QWidget*>& tiles, QWidget* parent);

} // namespace tallyvane::PageWidgets
