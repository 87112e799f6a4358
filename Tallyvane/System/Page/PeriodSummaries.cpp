#include "Tallyvane/System/Page/PeriodSummaries.h"

namespace tallyvane {

PeriodSummaries::PeriodSummaries(const ProcessUsageArchive& archive, Date now, Calendar calendar)
    : m_archive(archive)
    , m_now(now)
    , m_calendar(calendar)
{
}

const PeriodSummaries::Summary& PeriodSummaries::of(SystemPeriod period)
{
    const auto start = SystemPeriods::start(period, m_now, m_calendar);
    if (!start)
        return m_none;
    auto& slot = period == SystemPeriod::today ? m_today : m_week;
    if (!slot) {
        slot = m_archive.summaries(*start, Date::max());
        ++m_computed;
    }
    return *slot;
}

} // namespace tallyvane
