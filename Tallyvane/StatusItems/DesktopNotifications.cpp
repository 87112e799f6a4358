/*
 * Sends calls to the notification server and turns each outcome into one call of the caller's
 * callback. Without a connection the callback runs at once, before the method returns; otherwise a
 * watcher owned by this object waits for the reply or the timeout and then runs it. No record of
 * calls is kept, so several may be under way together. Destroying the object drops the callbacks
 * still waiting.
 */
#include "Tallyvane/StatusItems/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tallyvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// A server that has not answered in this time counts as absent.
constexpr int kCallTimeoutMs = 5000;

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void DesktopNotifications::checkAvailability(std::function<void(Availability, QString)> done)
{
    if (!m_bus.isConnected()) {
        done(Availability::failed, m_bus.lastError().message());
        return;
    }
    const auto call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // The four types are the signature expected of the reply. An answer of other types turns
        // into an error here and ends as failed, with the bus's message.
        const QDBusPendingReply<QString, QString, QString, QString> reply = *w;
        if (!reply.isError()) {
            done(Availability::available, {});
            return;
        }
        const auto type = reply.error().type();
        // No server on the bus: notifications are simply off on this desktop.
        if (type == QDBusError::ServiceUnknown || type == QDBusError::NoReply || type == QDBusError::Timeout)
            done(Availability::off, {});
        else
            done(Availability::failed, reply.error().message());
    });
}

void DesktopNotifications::send(const QString& title, const QString& body, std::function<void(bool)> done)
{
    if (!m_bus.isConnected()) {
        done(false);
        return;
    }
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // The server names the notice after the installed desktop entry and shows its icon.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tallyvane"));
    // Notify matches its arguments by position and type, so the casts matter: a plain 0 would go
    // out as a signed integer. Here 0 replaces no earlier notice, the empty list offers no
    // actions, and -1 leaves the display time to the server.
    call << QStringLiteral("Tallyvane") << uint(0) << QStringLiteral("tallyvane") << title << body << QStringList()
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Only success counts; the id in the reply is dropped, so a sent notice cannot be replaced
        // or closed from here.
        const QDBusPendingReply<uint> reply = *w;
        done(!reply.isError());
    });
}

} // namespace tallyvane
