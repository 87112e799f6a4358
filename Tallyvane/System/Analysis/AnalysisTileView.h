#pragma once

#include <QColor>

#include "Tallyvane/System/Analysis/AnalysisTile.h"

namespace tallyvane {

class AnalysisMetric;

// The tile's colour now: its palette key, else the series colour of its metric key, else none
// (the primary text colour).
QColor tileColor(const AnalysisTile& tile);
AnalysisMetric* makeTile(const AnalysisTile& tile);

} // namespace tallyvane
