#include "Tallyvane/StatusItems/UsageStatusColor.h"

#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane {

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
