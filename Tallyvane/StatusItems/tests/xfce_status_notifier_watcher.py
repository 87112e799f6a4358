"""python3-dbusmock template: the StatusNotifier watcher of status_notifier_watcher.py in a process
named as xfce's panel names the plugin that hosts it ("panel-2-systray"), a host that never calls an
item's ContextMenu."""

import ctypes
import importlib.util
import os

_spec = importlib.util.spec_from_file_location(
    "status_notifier_watcher", os.path.join(os.path.dirname(os.path.abspath(__file__)), "status_notifier_watcher.py")
)
_watcher = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_watcher)

BUS_NAME = _watcher.BUS_NAME
MAIN_OBJ = _watcher.MAIN_OBJ
MAIN_IFACE = _watcher.MAIN_IFACE
SYSTEM_BUS = _watcher.SYSTEM_BUS

PR_SET_NAME = 15


def load(mock, parameters):
    ctypes.CDLL(None).prctl(PR_SET_NAME, b"panel-2-systray", 0, 0, 0)
    _watcher.load(mock, parameters)
