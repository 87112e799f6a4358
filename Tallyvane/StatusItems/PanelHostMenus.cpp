/*
 * Recognises xfce's tray by the process that owns the watcher, and draws both answers, right-click
 * behaviour and icon side, from that one test. The bus gives the process id and /proc its name; a
 * failure at either step counts as not xfce.
 */
#include "Tallyvane/StatusItems/PanelHostMenus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>

namespace tallyvane {

namespace {

QString processName(uint pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // The kernel ends the name with a newline, which would defeat the comparisons in xfceHost().
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

bool xfceHost(const QDBusConnection& bus, const QString& watcherOwner)
{
    const auto* daemon = bus.interface();
    if (!daemon || watcherOwner.isEmpty())
        return false;
    const auto pid = daemon->servicePid(watcherOwner);
    if (!pid.isValid())
        return false;
    const QString name = processName(pid.value());
    return name == QLatin1String("xfce4-panel")
        || (name.startsWith(QLatin1String("panel-")) && name.endsWith(QLatin1String("-systray")));
}

} // namespace

bool hostCallsContextMenu(const QDBusConnection& bus, const QString& watcherOwner)
{
    return !xfceHost(bus, watcherOwner);
}

qreal hostIconSide(const QDBusConnection& bus, const QString& watcherOwner)
{
    return xfceHost(bus, watcherOwner) ? 22 : 0;
}

} // namespace tallyvane
