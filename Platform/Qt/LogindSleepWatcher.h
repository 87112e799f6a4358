#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

#include "Platform/Qt/SleepNotifier.h"

namespace tallyvane {

// Sleep and wake from logind's PrepareForSleep. While awake it holds a "delay" sleep inhibitor,
// released only after every willSleep observer returned, so their saves finish before the machine
// sleeps; it is taken again at wake. Without logind on the bus nothing is ever announced.
class LogindSleepWatcher : public SleepNotifier {
    Q_OBJECT
public:
    explicit LogindSleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // Subscribed to PrepareForSleep.
    bool isActive() const { return m_active; }

private slots:
    void prepareForSleep(bool sleeping);

private:
    void inhibit();

    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_active = false;
};

} // namespace tallyvane
