#include "Tallyvane/Overview/BriefingKeeper.h"

#include <QTimer>

namespace tallyvane {

BriefingKeeper::BriefingKeeper(std::function<BriefingSources()> sources, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_clock(clock)
{
}

void BriefingKeeper::invalidate()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuild();
    });
}

void BriefingKeeper::rebuild()
{
    m_pending = false;
    m_briefing.emplace(m_sources(), m_clock.now());
    emit changed();
}

} // namespace tallyvane
