#include "Tallyvane/Overview/BriefingKeeper.h"

#include <QTimer>

namespace tallyvane {

BriefingKeeper::BriefingKeeper(std::function<BriefingSources()> sources, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_clock(clock)
{
}

const OverviewBriefing& BriefingKeeper::briefing()
{
    if (!m_briefing)
        m_briefing.emplace(m_sources(), m_clock.now());
    return *m_briefing;
}

void BriefingKeeper::invalidate()
{
    m_briefing.reset();
    if (m_announcing)
        return;
    m_announcing = true;
    QTimer::singleShot(0, this, [this] {
        m_announcing = false;
        emit changed();
    });
}

} // namespace tallyvane
