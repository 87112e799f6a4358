/*
 * Formats a rate and a byte total into the three strings of a tile, under the same rounding
 * setting.
 */
#include "Tallyvane/Bandwidth/Dashboard/RateSummaryTexts.h"

#include "BandwidthCore/ByteFormat.h"

namespace tallyvane {

RateSummaryTexts RateSummaryTexts::make(double value, std::int64_t total, const BandwidthUISettings& settings,
    bool hasReading, bool compactTotals, bool compact)
{
    auto parts = ByteFormat::speedParts(settings.units, settings.unitScale, settings.roundScaledMeasurements, value);
    std::string totalText = ByteFormat::total(total, settings.roundScaledMeasurements);
    if (compact) {
        totalText += " \u00b7 24h";
    } else {
        totalText += compactTotals ? '\n' : ' ';
        totalText += "in the last 24h";
    }
    // Only the number depends on hasReading; the unit still comes from formatting the value passed
    // in, so callers supply one either way.
    return { hasReading ? std::move(parts.number) : "\u2014", std::move(parts.unit), std::move(totalText) };
}

} // namespace tallyvane
