/*
 * Reads a chart's direct children through Qt's accessibility interface, so that a test can compare
 * the names and values a chart exposes.
 */
#pragma once

#include <QAccessible>

#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Charts/ChartView.h"

namespace tallyvane::ChartElements {

// The (name, value) of each child element assistive technology finds under `chart`, in order.
inline std::vector<std::pair<std::string, std::string>> spoken(ChartView& chart)
{
    std::vector<std::pair<std::string, std::string>> children;
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&chart);
    // A chart without an interface gives the same empty list as a chart without children.
    if (!element)
        return children;
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        // A null child keeps its place, so later entries stay at their index.
        if (!child)
            children.emplace_back("<missing>", "");
        else
            children.emplace_back(
                child->text(QAccessible::Name).toStdString(), child->text(QAccessible::Value).toStdString());
    }
    return children;
}

} // namespace tallyvane::ChartElements
