#pragma once

#include <QObject>

namespace tallyvane {

// Tells its observers that the machine is about to sleep and that it woke. Observers connected
// directly finish their work inside the emission: the sleep waits for them where the system lets
// it (see LogindSleepWatcher). Main thread only.
class SleepNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void willSleep();
    void didWake();
};

} // namespace tallyvane
