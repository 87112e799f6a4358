/*
 * Sorts a used fraction into one of five statuses and gives each status its name, symbol and
 * colour. The three lookups share one pattern: each known status returns from its case, while
 * unknown breaks out to the return after the switch. That last return therefore also answers for a
 * value outside the enum.
 */
#include "Tallyvane/StatusItems/UsageStatus.h"

#include <cmath>

#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane {

UsageStatus UsageMath::status(double usedFraction)
{
    // NaN needs its own test because every comparison with it is false: without it, NaN would pass
    // all the limits below and come out as capped.
    if (std::isnan(usedFraction) || usedFraction < 0)
        return UsageStatus::unknown;
    if (usedFraction < 0.65)
        return UsageStatus::normal;
    // The limits belong to the step above them: 0.65 is already busy, 0.85 high and 1 capped.
    if (usedFraction < 0.85)
        return UsageStatus::busy;
    if (usedFraction < 1)
        return UsageStatus::high;
    return UsageStatus::capped;
}

std::string_view usageStatusName(UsageStatus status)
{
    switch (status) {
    case UsageStatus::normal:
        return "normal";
    case UsageStatus::busy:
        return "busy";
    case UsageStatus::high:
        return "high";
    case UsageStatus::capped:
        return "capped";
    case UsageStatus::unknown:
        break;
    }
    return "unknown";
}

std::string_view usageStatusSymbol(UsageStatus status)
{
    switch (status) {
    case UsageStatus::normal:
        return "gauge.with.dots.needle.bottom.50percent";
    case UsageStatus::busy:
        return "gauge.with.dots.needle.67percent";
    case UsageStatus::high:
        return "gauge.with.dots.needle.100percent";
    case UsageStatus::capped:
        return "exclamationmark.triangle.fill";
    case UsageStatus::unknown:
        break;
    }
    return "questionmark.circle";
}

QColor usageStatusMenuBarColor(UsageStatus status)
{
    switch (status) {
    case UsageStatus::normal:
        return systemColor(SystemColor::green);
    case UsageStatus::busy:
        return systemColor(SystemColor::yellow);
    case UsageStatus::high:
        return systemColor(SystemColor::orange);
    case UsageStatus::capped:
        return systemColor(SystemColor::red);
    case UsageStatus::unknown:
        break;
    }
    return systemColor(SystemColor::secondaryLabel);
}

} // namespace tallyvane
