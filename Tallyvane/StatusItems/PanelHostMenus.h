#pragma once

#include <QString>

class QDBusConnection;

namespace tallyvane {

// Whether the panel that owns the StatusNotifier watcher (`watcherOwner`, a unique name on `bus`)
// calls an item's ContextMenu on a right click. xfce's tray never does: over an item without a
// menu of its own it opens the panel's menu instead. It is told by the watcher's process, which
// xfce names after the panel's plugin ("panel-<n>-systray"), or xfce4-panel itself.
bool hostCallsContextMenu(const QDBusConnection& bus, const QString& watcherOwner);

} // namespace tallyvane
