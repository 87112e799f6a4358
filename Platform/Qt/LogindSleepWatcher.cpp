#include "Platform/Qt/LogindSleepWatcher.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace tallyvane {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

LogindSleepWatcher::LogindSleepWatcher(QDBusConnection bus, QObject* parent)
    : SleepNotifier(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_active = m_bus.connect(
        kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (m_active)
        inhibit();
}

void LogindSleepWatcher::inhibit()
{
    auto call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Tallyvane")
         << QStringLiteral("Saving the meters' history before sleep") << QStringLiteral("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply = m_bus.call(call, QDBus::Block, 5'000);
    m_inhibitor = reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
}

void LogindSleepWatcher::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        emit willSleep();
        // Closing our copy of the descriptor lets the sleep go ahead.
        m_inhibitor = QDBusUnixFileDescriptor();
    } else {
        inhibit();
        emit didWake();
    }
}

} // namespace tallyvane
