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
    auto first = std::make_shared<std::promise<ThermalState>>();
    auto answer = first->get_future();
    this->read(std::move(first));
    // Its posted reply then finds the state kept and announces nothing.
    if (answer.wait_for(kFirstWait) == std::future_status::ready)
        m_state = answer.get();
}

ThermalState ThermalWatch::state()
{
    const auto now = m_clock.now();
    if (!m_reading && (!m_readAt || (now - *m_readAt).count() >= kInterval || now < *m_readAt))
        read();
    return m_state;
}

void ThermalWatch::read(std::shared_ptr<std::promise<ThermalState>> first)
{
    m_reading = true;
    m_readAt = m_clock.now();
    // The worker copies only a shared pointer: a QPointer is read on the main thread alone.
    auto self = std::make_shared<const QPointer<ThermalWatch>>(this);
    QThreadPool::globalInstance()->start([self, reader = m_read, first = std::move(first)] {
        const auto state = (*reader)();
        if (first)
            first->set_value(state);
        MainThread::post([self, read = state] {
            ThermalWatch* watch = self->data();
            if (!watch)
                return;
            watch->m_reading = false;
            if (read == watch->m_state)
                return;
            watch->m_state = read;
            emit watch->changed();
        });
    });
}

} // namespace tallyvane
