"""python3-dbusmock template: a StatusNotifier watcher that lists the items registered with it (in
RegisteredStatusNotifierItems) and announces nothing by itself; a test emits
StatusNotifierItemRegistered through the mock's EmitSignal when it wants the program to hear of a
registration."""

import dbus

BUS_NAME = "org.kde.StatusNotifierWatcher"
MAIN_OBJ = "/StatusNotifierWatcher"
MAIN_IFACE = "org.kde.StatusNotifierWatcher"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {"RegisteredStatusNotifierItems": dbus.Array([], signature="s")})
    mock.AddMethod(
        MAIN_IFACE,
        "RegisterStatusNotifierItem",
        "s",
        "",
        "self.Set('%s', 'RegisteredStatusNotifierItems', "
        "self.Get('%s', 'RegisteredStatusNotifierItems') + [args[0]])" % (MAIN_IFACE, MAIN_IFACE),
    )
