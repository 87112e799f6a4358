"""python3-dbusmock template: the desktop portal's Settings interface with the appearance group's
"color-scheme" alone, read the way xdg-desktop-portal answers it (the value in a second variant).
SetColorScheme(u) changes it and announces the change with SettingChanged, as the portal does when
the user switches the desktop's scheme."""

import dbus

BUS_NAME = "org.freedesktop.portal.Desktop"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.portal.Settings"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.scheme = dbus.UInt32(parameters.get("scheme", 0))
    mock.AddMethods(
        MAIN_IFACE,
        [
            (
                "Read",
                "ss",
                "v",
                "if (args[0], args[1]) != ('org.freedesktop.appearance', 'color-scheme'):\n"
                "    raise dbus.exceptions.DBusException('Requested setting not found',"
                " name='org.freedesktop.portal.Error.NotFound')\n"
                "ret = dbus.UInt32(self.scheme, variant_level=2)",
            ),
            (
                "SetColorScheme",
                "u",
                "",
                "self.scheme = dbus.UInt32(args[0])\n"
                "self.EmitSignal('org.freedesktop.portal.Settings', 'SettingChanged', 'ssv',"
                " ['org.freedesktop.appearance', 'color-scheme', dbus.UInt32(args[0], variant_level=1)])",
            ),
        ],
    )
