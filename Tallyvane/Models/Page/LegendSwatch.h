#pragma once

#include <QColor>
#include <QWidget>

#include <string>
#include <vector>

namespace tallyvane {

class NamedColor;

// One entry of a chart's legend: a short bar (or a small triangle) of the colour and its label,
// shown verbatim.
struct LegendSwatch {
    enum class Mark { bar, triangle };

    QColor color {};
    std::string label;
    Mark mark = Mark::bar;
    // In place of `color`: a palette colour at `opacity` over its own, resolved when painted, so
    // the swatch follows a change of appearance.
    const NamedColor* named = nullptr;
    double opacity = 1;

    bool operator==(const LegendSwatch&) const = default;
};

// A row of swatches, 14 points apart, in the caption style and the secondary colour.
QWidget* legendRow(const std::vector<LegendSwatch>& swatches, QWidget* parent = nullptr);

// A hairline between the rows of a list, named so tests can count them; its colour is resolved when
// painted.
QWidget* listDivider(const QString& name, QWidget* parent);

// A colour with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

} // namespace tallyvane
