#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/MenuGraphics.h"

class QGridLayout;

namespace tallyvane {

// One line of a top list: the name over its share bar, then the two figures, spoken as one element
// (its spoken label) whose parts assistive technology does not visit apart.
class TopListRow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The small ranked table in a meter card's list slot: a heading row and one line per entry, each
// a name over a share bar and two figures. It draws what it is given: the card ranks, cuts,
// formats and scales; there is no limit on the rows.
class TopList : public QWidget {
    Q_OBJECT
public:
    struct Row {
        std::string name;
        double fraction = 0; // share bar length, 0...1 (the bar clamps)
        std::string first;
        std::string second;
        std::optional<std::string> icon; // an application name whose icon precedes the name
        bool operator==(const Row&) const = default;
    };

    // `redactNames` draws every name as a placeholder (preview images); the spoken labels keep them.
    // The bars take `color` in the appearance in force, again whenever it changes.
    TopList(std::array<std::string, 3> header, bool redactNames, std::vector<Row> rows, const NamedColor& color,
        MenuAppIcon::IconLookup iconLookup = {}, QWidget* parent = nullptr);

    // "<name>: <second heading> <first>, <third heading> <second>", one element per row.
    static std::string spokenLabel(const std::array<std::string, 3>& header, const Row& row);

    // The heading in row 0 (three cells), then each entry's `TopListRow` across all three columns.
    QGridLayout* grid() const { return m_grid; }

private:
    QGridLayout* m_grid = nullptr;
};

} // namespace tallyvane
