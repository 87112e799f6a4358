/*
 * Works down a chain of ever less direct ways to end an application. `ask` looks the application
 * up by name, tries its quit action, then a close request to its windows, and opens the system
 * monitor when neither takes effect. The steps come in as functions in `Desktop`, and the bus
 * answers through a callback, so the later steps may run after `ask` has returned.
 */
#include "Tallyvane/Overview/Page/ApplicationQuit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Tallyvane/Overview/Page/X11WindowClose.h"

namespace tallyvane::ApplicationQuit {

namespace {

// The object path the desktop's application interface gives an entry id: "/org/gnome/Maps".
QString applicationPath(const std::string& id)
{
    // An entry id "org.example.text-editor" becomes "/org/example/text_editor". The hyphen has to
    // go because D-Bus object paths allow only letters, digits and underscores between the
    // slashes.
    QString path = QStringLiteral("/") + QString::fromStdString(id);
    path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

void busQuitAction(const DesktopApplication& application, std::function<void(bool)> done)
{
    auto bus = QDBusConnection::sessionBus();
    const auto service = QString::fromStdString(application.id);
    // Checking for a registered name first also keeps the call from starting an application
    // through bus activation merely to quit it. In this case `done` runs before the function
    // returns.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value()) {
        done(false);
        return;
    }
    auto message = QDBusMessage::createMethodCall(service, applicationPath(application.id),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    message << QStringLiteral("quit") << QVariantList() << QVariantMap();
    // No reply within 5,000 ms counts as an error, so `done` then gets false. The watcher has no
    // parent and deletes itself once it has reported.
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
        // A program that is installed but fails to start does not end the search; the next one is
        // tried.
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
    // A second pass, so that a match by Name anywhere in the list wins over an earlier entry whose
    // id matches.
    for (const auto& application : running)
        if (application.id == name)
            return application;
    return std::nullopt;
}

bool runsAs(const DesktopApplicationSource& applications, std::int64_t pid, const std::string& id)
{
    struct stat about { };
    // The owner of the /proc directory tells whose process it is. A process that has already ended
    // fails the stat and is refused.
    if (pid <= 0 || ::stat(fmt::format("/proc/{}", pid).c_str(), &about) != 0 || about.st_uid != ::getuid())
        return false;
    const auto owner = applications.running(pid);
    return owner && owner->id == id;
}

void ask(const DesktopApplicationSource& applications, const std::string& name, const Desktop& desktop)
{
    const auto application = find(applications, name);
    if (!application) {
        if (desktop.openSystemMonitor)
            desktop.openSystemMonitor();
        return;
    }
    // May run after `ask` has returned, so the id and both functions are copied; only
    // `applications` is held by reference. A count of zero windows asked leads on to the system
    // monitor.
    auto withoutAction
        = [&applications, id = application->id, close = desktop.closeWindows, open = desktop.openSystemMonitor] {
              if (close && close([&](std::int64_t pid) { return runsAs(applications, pid, id); }) > 0)
                  return;
              if (open)
                  open();
          };
    if (!desktop.quitAction) {
        withoutAction();
        return;
    }
    desktop.quitAction(*application, [withoutAction = std::move(withoutAction)](bool accepted) {
        if (!accepted)
            withoutAction();
    });
}

Desktop standardDesktop()
{
    return { busQuitAction, X11WindowClose::closeWindowsOf, startSystemMonitor };
}

} // namespace tallyvane::ApplicationQuit
