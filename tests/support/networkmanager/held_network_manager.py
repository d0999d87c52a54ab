#!/usr/bin/python3
"""A stand-in for NetworkManager on a test's bus that holds its answer to
ActivateConnection for a while, as the daemon does while polkit asks the user
for a password, and meanwhile answers every read at once.

Usage: held_network_manager.py BUS_ADDRESS HOLD_SECONDS
Prints "ready" once it owns the name. Profiles live in memory and are listed by
UUID; nothing is activated for real (the activation's path is made up)."""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NM = "org.freedesktop.NetworkManager"
MANAGER_PATH = "/org/freedesktop/NetworkManager"
SETTINGS_PATH = "/org/freedesktop/NetworkManager/Settings"
SETTINGS = NM + ".Settings"
PROFILE = NM + ".Settings.Connection"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Manager(dbus.service.Object):
    def __init__(self, bus, hold_seconds):
        super().__init__(bus, MANAGER_PATH)
        self.hold_ms = int(hold_seconds * 1000)
        self.activations = 0

    @dbus.service.method(NM, in_signature="ooo", out_signature="o",
                         async_callbacks=("reply", "error"))
    def ActivateConnection(self, profile, device, specific, reply, error):
        self.activations += 1
        path = dbus.ObjectPath("/org/freedesktop/NetworkManager/ActiveConnection/%d"
                               % self.activations)

        def answer():
            reply(path)
            return False

        GLib.timeout_add(self.hold_ms, answer)

    @dbus.service.method(NM, in_signature="o", out_signature="")
    def DeactivateConnection(self, active):
        pass

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"State": dbus.UInt32(70),
                "ActiveConnections": dbus.Array([], signature="o")}


class Profile(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)

    @dbus.service.method(PROFILE, in_signature="a{sa{sv}}ua{sv}", out_signature="a{sv}")
    def Update2(self, settings, flags, args):
        return dbus.Dictionary({}, signature="sv")

    @dbus.service.method(PROFILE, in_signature="", out_signature="")
    def Delete(self):
        pass

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Unsaved": True}


class Settings(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, SETTINGS_PATH)
        self.bus = bus
        self.profiles = {}

    @dbus.service.method(SETTINGS, in_signature="s", out_signature="o")
    def GetConnectionByUuid(self, uuid):
        if str(uuid) not in self.profiles:
            raise dbus.exceptions.DBusException(
                "no such connection", name=NM + ".Settings.InvalidConnection")
        return self.profiles[str(uuid)]

    @dbus.service.method(SETTINGS, in_signature="a{sa{sv}}ua{sv}", out_signature="oa{sv}")
    def AddConnection2(self, settings, flags, args):
        uuid = str(settings["connection"]["uuid"])
        path = dbus.ObjectPath("%s/%d" % (SETTINGS_PATH, len(self.profiles) + 1))
        Profile(self.bus, path)
        self.profiles[uuid] = path
        return path, dbus.Dictionary({}, signature="sv")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    manager = Manager(bus, float(sys.argv[2]))
    settings = Settings(bus)
    name = dbus.service.BusName(NM, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del manager, settings, name


if __name__ == "__main__":
    main()
