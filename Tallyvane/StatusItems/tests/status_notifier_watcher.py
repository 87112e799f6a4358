"""python3-dbusmock template: a StatusNotifier watcher that answers nothing and announces nothing
by itself; a test emits StatusNotifierItemRegistered through the mock's EmitSignal when it wants
the program to hear of a registration."""

BUS_NAME = "org.kde.StatusNotifierWatcher"
MAIN_OBJ = "/StatusNotifierWatcher"
MAIN_IFACE = "org.kde.StatusNotifierWatcher"
SYSTEM_BUS = False


def load(mock, parameters):
    pass
