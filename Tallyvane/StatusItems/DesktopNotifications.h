#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace tallyvane {

// Local notifications through the desktop's org.freedesktop.Notifications server on the session
// bus. "Authorised" means a server answers there. Every call is asynchronous; the callbacks run on
// the main thread.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    enum class Availability { available, off, failed };

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Whether a server answers; `error` holds the bus's message when asking failed.
    void checkAvailability(std::function<void(Availability, QString error)> done);
    // Shows one notification with the desktop's default sound; `done` tells whether the server
    // accepted it.
    void send(const QString& title, const QString& body, std::function<void(bool accepted)> done);

private:
    QDBusConnection m_bus;
};

} // namespace tallyvane
