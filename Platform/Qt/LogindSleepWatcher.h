#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

#include "Platform/Qt/SleepNotifier.h"

namespace tallyvane {

// Sleep and wake from logind's PrepareForSleep. While awake it holds a "delay" sleep inhibitor,
// released only after every willSleep observer returned, so their saves finish before the machine
// sleeps; it is taken again at wake. The inhibitor is asked for without waiting for logind's
// answer, which the program's start would otherwise wait on. Without logind on the bus nothing is
// ever announced.
class LogindSleepWatcher : public SleepNotifier {
    Q_OBJECT
public:
    explicit LogindSleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // Subscribed to PrepareForSleep.
    bool isActive() const { return m_active; }
    // Logind's answer arrived and the sleep inhibitor is held.
    bool holdsInhibitor() const { return m_inhibitor.isValid(); }

private slots:
    void prepareForSleep(bool sleeping);

private:
    void inhibit();

    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_inhibitor;
    // Counts the requests and sleeps: an answer that arrives after a later one is dropped, so an
    // inhibitor asked for before a sleep is not held through it.
    unsigned m_inhibitRequest = 0;
    bool m_active = false;
};

} // namespace tallyvane
