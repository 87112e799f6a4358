#!/usr/bin/env python3
"""A stand-in for GeoClue's manager and clients on the bus that DBUS_SYSTEM_BUS_ADDRESS names.

--answer grant: Start succeeds, then the next --fix is delivered as a LocationUpdated signal.
--answer deny: Start fails with org.freedesktop.DBus.Error.AccessDenied (the agent said no).
--answer silent: Start never answers (an agent that never asks the user).
--answer stalled: CreateClient never answers (a service that cannot be started).
Every call and property write is appended to --log, one line each.
"""
import argparse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.GeoClue2"
MANAGER = "org.freedesktop.GeoClue2.Manager"
CLIENT = "org.freedesktop.GeoClue2.Client"
LOCATION = "org.freedesktop.GeoClue2.Location"
PROPERTIES = "org.freedesktop.DBus.Properties"

parser = argparse.ArgumentParser()
parser.add_argument("--answer", choices=["grant", "deny", "silent", "stalled"], default="grant")
parser.add_argument("--fix", action="append", default=[], help="latitude,longitude; used in turn")
parser.add_argument("--log", required=True)
options = parser.parse_args()
fixes = [tuple(float(part) for part in fix.split(",")) for fix in options.fix] or [(59.9139, 10.7522)]
unanswered = []  # Start calls kept open on purpose
counters = {"client": 0, "location": 0, "fix": 0}


def log(line):
    with open(options.log, "a", encoding="utf-8") as file:
        file.write(line + "\n")


class AccessDenied(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


class Location(dbus.service.Object):
    def __init__(self, bus, path, latitude, longitude):
        super().__init__(bus, path)
        self.values = {"Latitude": dbus.Double(latitude), "Longitude": dbus.Double(longitude),
                       "Accuracy": dbus.Double(1000.0), "Description": dbus.String("")}

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.values


class Client(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.bus = bus

    @dbus.service.method(PROPERTIES, in_signature="ssv")
    def Set(self, interface, name, value):
        log(f"Set {name} {value}")

    @dbus.service.method(CLIENT, async_callbacks=("reply", "error"))
    def Start(self, reply, error):
        log("Start")
        if options.answer == "deny":
            error(AccessDenied("Geolocation disabled for this application"))
        elif options.answer == "silent":
            unanswered.append((reply, error))
        else:
            reply()
            GLib.timeout_add(20, self.deliver)

    def deliver(self):
        latitude, longitude = fixes[min(counters["fix"], len(fixes) - 1)]
        counters["fix"] += 1
        counters["location"] += 1
        path = f"/org/freedesktop/GeoClue2/Location/{counters['location']}"
        Location(self.bus, path, latitude, longitude)
        self.LocationUpdated(dbus.ObjectPath("/"), dbus.ObjectPath(path))
        return False

    @dbus.service.signal(CLIENT, signature="oo")
    def LocationUpdated(self, old, new):
        pass

    @dbus.service.method(CLIENT)
    def Stop(self):
        log("Stop")


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/GeoClue2/Manager")
        self.bus = bus
        self.clients = {}

    @dbus.service.method(MANAGER, out_signature="o", async_callbacks=("reply", "error"))
    def CreateClient(self, reply, error):
        if options.answer == "stalled":
            log("CreateClient")
            unanswered.append((reply, error))
            return
        reply(self.createClient())

    def createClient(self):
        counters["client"] += 1
        path = f"/org/freedesktop/GeoClue2/Client/{counters['client']}"
        self.clients[path] = Client(self.bus, path)
        log("CreateClient")
        return dbus.ObjectPath(path)

    @dbus.service.method(MANAGER, in_signature="o")
    def DeleteClient(self, path):
        log("DeleteClient")
        client = self.clients.pop(str(path), None)
        if client is not None:
            client.remove_from_connection()


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
system = dbus.SystemBus()
manager = Manager(system)
name = dbus.service.BusName(SERVICE, system)
GLib.MainLoop().run()
