#pragma once

#include <QColor>
#include <QWidget>

#include <string>
#include <vector>

namespace tallyvane {

// One entry of a chart's legend: a short bar (or a small triangle) of the colour and its label,
// shown verbatim.
struct LegendSwatch {
    enum class Mark { bar, triangle };

    QColor color;
    std::string label;
    Mark mark = Mark::bar;

    bool operator==(const LegendSwatch&) const = default;
};

// A row of swatches, 14 points apart, in the caption style and the secondary colour.
QWidget* legendRow(const std::vector<LegendSwatch>& swatches, QWidget* parent = nullptr);

// A hairline between the rows of a list, named so tests can count them.
QWidget* listDivider(const QString& name, QWidget* parent);

// A colour with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

} // namespace tallyvane
