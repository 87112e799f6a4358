#pragma once

#include <map>
#include <optional>
#include <string>

#include "MeterCore/Calendar.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "Tallyvane/System/Page/SystemPeriod.h"

namespace tallyvane {

// The per-application archive's totals of a period, computed at most once per period for one
// redraw: the memory and CPU sections share them when their periods agree.
class PeriodSummaries {
public:
    using Summary = std::map<std::string, ProcessUsageArchive::Entry>;

    PeriodSummaries(const ProcessUsageArchive& archive, Date now, Calendar calendar);

    // The totals from the period's start to the most distant future (empty for the live period).
    const Summary& of(SystemPeriod period);
    // How many summaries were computed (benchmarks and tests).
    int computed() const { return m_computed; }

private:
    const ProcessUsageArchive& m_archive;
    Date m_now;
    Calendar m_calendar;
    std::optional<Summary> m_today;
    std::optional<Summary> m_week;
    Summary m_none;
    int m_computed = 0;
};

} // namespace tallyvane
