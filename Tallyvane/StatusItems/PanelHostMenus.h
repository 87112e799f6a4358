#pragma once

#include <QString>
#include <QtGlobal>

class QDBusConnection;

namespace tallyvane {

// Whether the panel that owns the StatusNotifier watcher (`watcherOwner`, a unique name on `bus`)
// calls an item's ContextMenu on a right click. xfce's tray never does: over an item without a
// menu of its own it opens the panel's menu instead. It is told by the watcher's process, which
// xfce names after the panel's plugin ("panel-<n>-systray"), or xfce4-panel itself.
bool hostCallsContextMenu(const QDBusConnection& bus, const QString& watcherOwner);

// The side, in points, at which the panel owning the watcher draws every item's icon, or 0 where
// it is not known. xfce's tray draws each icon at 22 points whatever the panel's size and shrinks
// the largest picture an item sends to it, so a face drawn for that side is the only one it shows
// unscaled.
qreal hostIconSide(const QDBusConnection& bus, const QString& watcherOwner);

} // namespace tallyvane
