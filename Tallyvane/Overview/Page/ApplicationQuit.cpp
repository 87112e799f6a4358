#include "Tallyvane/Overview/Page/ApplicationQuit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>

namespace tallyvane::ApplicationQuit {

namespace {

// The object path the desktop's application interface gives an entry id: "/org/gnome/Maps".
QString applicationPath(const std::string& id)
{
    QString path = QStringLiteral("/") + QString::fromStdString(id);
    path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

void busQuitAction(const DesktopApplication& application, std::function<void(bool)> done)
{
    auto bus = QDBusConnection::sessionBus();
    const auto service = QString::fromStdString(application.id);
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value()) {
        done(false);
        return;
    }
    auto message = QDBusMessage::createMethodCall(service, applicationPath(application.id),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    message << QStringLiteral("quit") << QVariantList() << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5'000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done = std::move(done)](auto* call) {
        done(!call->isError());
        call->deleteLater();
    });
}

void startSystemMonitor()
{
    for (const auto* program :
        { "gnome-system-monitor", "plasma-systemmonitor", "mate-system-monitor", "xfce4-taskmanager", "lxtask" }) {
        const auto found = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!found.isEmpty() && QProcess::startDetached(found, {}))
            return;
    }
}

} // namespace

std::optional<DesktopApplication> find(const DesktopApplicationSource& applications, const std::string& name)
{
    const auto running = applications.running();
    for (const auto& application : running)
        if (application.name == name)
            return application;
    for (const auto& application : running)
        if (application.id == name)
            return application;
    return std::nullopt;
}

void ask(const DesktopApplicationSource& applications, const std::string& name, const Desktop& desktop)
{
    const auto application = find(applications, name);
    if (!application || !desktop.quitAction) {
        if (desktop.openSystemMonitor)
            desktop.openSystemMonitor();
        return;
    }
    desktop.quitAction(*application, [open = desktop.openSystemMonitor](bool accepted) {
        if (!accepted && open)
            open();
    });
}

Desktop standardDesktop()
{
    return { busQuitAction, startSystemMonitor };
}

} // namespace tallyvane::ApplicationQuit
