/*
 * A query that finds the kept state stale sends the reader to a pool thread; the result is posted
 * back to the main thread, which alone touches the members.
 */
#include "Tallyvane/App/ThermalWatch.h"

#include <QPointer>
#include <QThreadPool>

#include "Tallyvane/Model/MainThread.h"

namespace tallyvane {

ThermalWatch::ThermalWatch(const Clock& clock, Read read, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_read(std::make_shared<const Read>(read ? std::move(read) : Read([] { return readThermalState(); })))
{
    this->read();
}

ThermalState ThermalWatch::state()
{
    const auto now = m_clock.now();
    // With a read begun at 100, 129 starts none, 130 does, and so does 90, after the clock was set
    // back.
    if (!m_reading && (!m_readAt || (now - *m_readAt).count() >= kInterval || now < *m_readAt))
        read();
    return m_state;
}

void ThermalWatch::read()
{
    m_reading = true;
    m_readAt = m_clock.now();
    // The worker copies only a shared pointer: a QPointer is read on the main thread alone.
    auto self = std::make_shared<const QPointer<ThermalWatch>>(this);
    // The job shares the reader, which so outlives a watch destroyed mid-read.
    QThreadPool::globalInstance()->start([self, reader = m_read] {
        const auto state = (*reader)();
        MainThread::post([self, read = state] {
            ThermalWatch* watch = self->data();
            if (!watch)
                return;
            // Cleared before the comparison, or an unchanged result would block every later read.
            watch->m_reading = false;
            if (read == watch->m_state)
                return;
            watch->m_state = read;
            emit watch->changed();
        });
    });
}

} // namespace tallyvane
