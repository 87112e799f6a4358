/*
 * Listens for logind's sleep signal and passes it on as willSleep and didWake. The constructor
 * subscribes and, if that worked, asks for the first inhibitor, whose answer arrives later through
 * the event loop. A sleep drops the inhibitor and a wake requests another, with m_inhibitRequest
 * telling which answer is still wanted.
 */
#include "Platform/Qt/LogindSleepWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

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
    const unsigned request = ++m_inhibitRequest;
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5'000), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // If request 1 is unanswered when a sleep comes, the counter goes to 2 and the wake's
        // request is 3, so answer 1 no longer matches and its descriptor is not kept.
        if (request != m_inhibitRequest)
            return;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        m_inhibitor = reply.isError() ? QDBusUnixFileDescriptor() : reply.value();
    });
}

void LogindSleepWatcher::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        ++m_inhibitRequest; // an answer still on its way is not held through the sleep
        // Directly connected observers finish inside this emit; a queued one would run only after
        // the inhibitor is gone.
        emit willSleep();
        // Closing our copy of the descriptor lets the sleep go ahead.
        m_inhibitor = QDBusUnixFileDescriptor();
    } else {
        inhibit();
        emit didWake();
    }
}

} // namespace tallyvane
