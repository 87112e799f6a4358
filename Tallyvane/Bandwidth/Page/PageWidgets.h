#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include <QColor>

#include "Tallyvane/Charts/TextStyles.h"

class QLabel;
class QTableWidget;
class QVBoxLayout;

namespace tallyvane {

class AnalysisMetric;

// A part of the bandwidth page that a publish updates in place: `refresh` sets the shown values
// from the page and its stores and keeps everything the user changed (scroll, disclosures,
// selection, focus).
class PagePart : public QWidget {
public:
    using QWidget::QWidget;
    virtual void refresh() = 0;
};

// Metric tiles side by side, at least 120 wide, 12 apart; new figures update the tiles in place,
// a different number of tiles adds or removes some.
class MetricGrid : public QWidget {
public:
    struct Tile {
        std::string title;
        std::string value;
        std::string detail;
        const NamedColor* color = nullptr; // none: the primary text colour
    };
    explicit MetricGrid(QWidget* parent = nullptr);
    void setTiles(const std::vector<Tile>& tiles);
    const std::vector<AnalysisMetric*>& tiles() const { return m_tiles; }

private:
    std::vector<AnalysisMetric*> m_tiles;
};

} // namespace tallyvane

// Small building blocks the bandwidth pages share.
namespace tallyvane::PageWidgets {

// A plain-text label (outside text is never read as markup) in a style and tone, wrapping.
QLabel* label(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal);
// A column with no margins and the given spacing.
QVBoxLayout* column(QWidget* owner, int spacing);
// A read-only table without selection: the titles, then one row of cells per line, every cell
// plain text in the callout font; columns fit their cells, the first at least `firstWidth` wide.
QTableWidget* table(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows,
    int height, int firstWidth, QWidget* parent);
// Shows other rows in a table `table` made: cells are set in place, so its scroll position stays.
void fillTable(QTableWidget* table, const std::vector<std::vector<std::string>>& rows, int firstWidth);

} // namespace tallyvane::PageWidgets
