#!/usr/bin/python3
"""A StatusNotifier watcher and host for the desktop tests.

    status-notifier-watcher.py <report.json>

Owns org.kde.StatusNotifierWatcher on the session bus, says a host is registered, and writes
every registered item's Title, ToolTip, IconPixmap sizes, Status and Menu path to the report
(replaced atomically) whenever the item registers or announces a change. Properties are read
asynchronously: Qt blocks while it registers its next item, so a blocking read would deadlock.
"""
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"

INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""

report = sys.argv[1]
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
items = {}


def write_report():
    temporary = report + ".tmp"
    with open(temporary, "w", encoding="utf-8") as file:
        json.dump(items, file, ensure_ascii=False, indent=1)
    os.replace(temporary, report)


def read_item(key, name, path):
    def done(props):
        tooltip = props.get("ToolTip", ("", [], "", ""))
        items[key] = {
            "bus": str(name),
            "path": str(path),
            "Title": str(props.get("Title", "")),
            "Status": str(props.get("Status", "")),
            "ToolTipTitle": str(tooltip[2]),
            "ToolTipText": str(tooltip[3]),
            "IconPixmap": [[int(w), int(h), len(data)] for (w, h, data) in props.get("IconPixmap", [])],
            "Menu": str(props.get("Menu", "")),
            "reads": items.get(key, {}).get("reads", 0) + 1,
        }
        write_report()

    def failed(error):
        items[key] = {"bus": str(name), "path": str(path), "error": str(error)}
        write_report()

    bus.get_object(name, path, introspect=False).GetAll(
        ITEM, dbus_interface=dbus.PROPERTIES_IFACE, reply_handler=done, error_handler=failed
    )


class Watcher(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.registered = []

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        key = name + path
        if key not in self.registered:
            self.registered.append(key)
            for signal in ("NewTitle", "NewIcon", "NewToolTip", "NewStatus", "NewMenu"):
                bus.add_signal_receiver(
                    lambda *args, k=key, n=name, p=path: read_item(k, n, p),
                    signal_name=signal,
                    dbus_interface=ITEM,
                    bus_name=name,
                    path=path,
                )
        self.StatusNotifierItemRegistered(key)
        GLib.idle_add(lambda: read_item(key, name, path) and False)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.registered, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    # Qt reads IsStatusNotifierHostRegistered through an introspected interface, and python-dbus
    # leaves properties out of its own introspection.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()


watcher = Watcher()
# Kept in a global: a BusName kept on the service object is overwritten and the name released.
bus_name = dbus.service.BusName(WATCHER, bus)
write_report()
GLib.MainLoop().run()
