"""A python3-dbusmock template standing in for the desktop's file manager (written for these tests):
it owns org.freedesktop.FileManager1 and answers ShowItems(as uris, s startup_id) with nothing, so
the calls land in dbusmock's log; after FILE_MANAGER_MOCK_DELAY seconds when that is set."""

import dbus

BUS_NAME = "org.freedesktop.FileManager1"
MAIN_OBJ = "/org/freedesktop/FileManager1"
MAIN_IFACE = "org.freedesktop.FileManager1"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [
        ("ShowItems", "ass", "",
         "import os, time; time.sleep(float(os.environ.get('FILE_MANAGER_MOCK_DELAY', '0')))"),
        ("ShowFolders", "ass", "", ""),
        ("ShowItemProperties", "ass", "", ""),
    ])
