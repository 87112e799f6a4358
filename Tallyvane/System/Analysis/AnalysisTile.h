#pragma once

#include <string>

namespace tallyvane {

// One metric tile of the system analysis views: caption, figure, note and a colour named either
// by a palette key ("blue") or by the metric key whose series colour it takes.
struct AnalysisTile {
    std::string title;
    std::string value;
    std::string detail;
    std::string paletteKey; // "blue", "teal", ...; empty: see seriesKey
    std::string seriesKey; // a metric key; both empty: the primary text colour
    bool operator==(const AnalysisTile&) const = default;
};

} // namespace tallyvane
