/*
 * Judges a reading's age against twice the refresh interval; without an observed time it is stale
 * and can't be ahead of pace.
 */
#include "Tallyvane/Models/MenuBarReading.h"

namespace tallyvane {

bool MenuBarTimes::isFresh(Date now) const
{
    return observed && (now - *observed).count() < 2 * interval;
}

bool MenuBarTimes::isStale(Date now) const
{
    return !observed || (now - *observed).count() > 2 * interval;
}

bool MenuBarTimes::isAheadOfPace(Date now) const
{
    return pace && isFresh(now) && pace->isAheadOfPace(now);
}

std::uint8_t MenuBarTimes::at(Date now) const
{
    // Fresh is 1, stale 2 and ahead of pace 4: a fresh reading ahead of pace gives 5, one exactly
    // two intervals old gives 0.
    return std::uint8_t(isFresh(now) | isStale(now) << 1 | isAheadOfPace(now) << 2);
}

} // namespace tallyvane
