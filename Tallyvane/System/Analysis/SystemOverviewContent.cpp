/*
 * Turns the latest readings into the overview's tiles in a fixed order, with the battery last when
 * there is one. It holds no state, so equal input gives equal content.
 */
#include "Tallyvane/System/Analysis/SystemOverviewContent.h"

#include "SystemCore/MetricKeys.h"
#include "Tallyvane/System/Analysis/AnalysisTexts.h"

namespace tallyvane {

SystemOverviewContent SystemOverviewContent::make(const SystemReadings::Values& latest, bool enabled)
{
    using namespace MetricKeys;
    const auto tile = [](const char* title, std::string value, std::string_view key) {
        return AnalysisTile { title, std::move(value), "", "", std::string(key) };
    };
    SystemOverviewContent content;
    // Pausing only sets this flag; the tiles are still built from whatever readings were passed
    // in.
    content.paused = !enabled;
    content.tiles = {
        tile("CPU", AnalysisTexts::wholePercent(latest, cpuTotal), cpuTotal),
        tile("Compressed", AnalysisTexts::byteReading(latest, memoryCompressed), memoryCompressed),
        tile("Available to apps", AnalysisTexts::byteReading(latest, storageImportant), storageImportant),
    };
    // A presence reading other than 1, such as 0, leaves the panel at three tiles.
    if (SystemReadings::latestValue(latest, batteryPresent) == 1.0)
        content.tiles.push_back(tile("Battery", AnalysisTexts::wholePercent(latest, batteryCharge), batteryCharge));
    return content;
}

} // namespace tallyvane
