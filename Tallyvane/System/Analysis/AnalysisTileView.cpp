/*
 * Resolves a tile's colour and builds its widget; makeTile hands AnalysisMetric whatever tileColor
 * finds, including null.
 */
#include "Tallyvane/System/Analysis/AnalysisTileView.h"

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"

namespace tallyvane {

const NamedColor* tileColor(const AnalysisTile& tile)
{
    // A palette key that byKey doesn't know falls through to the series key instead of ending the
    // search.
    if (!tile.paletteKey.empty())
        if (const NamedColor* named = MeterChartStyle::byKey(tile.paletteKey))
            return named;
    if (!tile.seriesKey.empty())
        return &MeterChartStyle::seriesColor(tile.seriesKey);
    return nullptr;
}

AnalysisMetric* makeTile(const AnalysisTile& tile)
{
    return new AnalysisMetric(QString::fromStdString(tile.title), QString::fromStdString(tile.value),
        QString::fromStdString(tile.detail), tileColor(tile));
}

} // namespace tallyvane
