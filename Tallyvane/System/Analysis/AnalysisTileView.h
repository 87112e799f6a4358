#pragma once

#include "Tallyvane/System/Analysis/AnalysisTile.h"

namespace tallyvane {

class AnalysisMetric;
class NamedColor;

// The tile's colour: its palette key, else the series colour of its metric key, else none (the
// primary text colour).
const NamedColor* tileColor(const AnalysisTile& tile);
AnalysisMetric* makeTile(const AnalysisTile& tile);

} // namespace tallyvane
