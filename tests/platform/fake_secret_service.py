#!/usr/bin/python3
"""A Secret Service (org.freedesktop.secrets) on the session bus, for tests.

One collection, "login", the default alias, that starts locked. Whatever needs it
unlocked (reading a locked item, creating an item) answers with a prompt, and a
prompt answers only when the test says so through org.tamsor.Test.Control:
AnswerPrompts(dismiss) completes every prompt shown so far, as the user's Unlock
or Cancel would, however late. Only the "plain" session algorithm is offered.
"""
import os
import subprocess
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.secrets"
ROOT = "/org/freedesktop/secrets"
COLLECTION = ROOT + "/collection/login"
SECRET_IFACE = "org.freedesktop.Secret."
PROPS_IFACE = "org.freedesktop.DBus.Properties"
CONTROL_IFACE = "org.tamsor.Test.Control"


class IsLocked(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.Secret.Error.IsLocked"


class NotSupported(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.NotSupported"


class NoSuchObject(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.Secret.Error.NoSuchObject"


class WithProperties(dbus.service.Object):
    """Objects whose properties libsecret's proxies read at creation."""

    interface = ""

    def properties(self):
        return {}

    @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.properties(), signature="sv")

    @dbus.service.method(PROPS_IFACE, in_signature="ssv")
    def Set(self, interface, name, value):
        pass


class Prompt(WithProperties):
    def __init__(self, service, path, on_accept, dismissed_result):
        super().__init__(service.bus, path)
        self.service = service
        self.path = path
        self.on_accept = on_accept
        self.dismissed_result = dismissed_result
        self.shown = False

    @dbus.service.method(SECRET_IFACE + "Prompt", in_signature="s")
    def Prompt(self, window_id):
        self.shown = True
        self.service.log.append("Prompt")

    @dbus.service.method(SECRET_IFACE + "Prompt")
    def Dismiss(self):
        self.answer(True)

    @dbus.service.signal(SECRET_IFACE + "Prompt", signature="bv")
    def Completed(self, dismissed, result):
        pass

    def answer(self, dismiss):
        result = self.dismissed_result if dismiss else self.on_accept()
        self.Completed(dismiss, result)
        self.remove_from_connection()


class Item(WithProperties):
    def __init__(self, service, path, label, attributes, value, content_type):
        super().__init__(service.bus, path)
        self.service = service
        self.path = path
        self.label = label
        self.attributes = dict(attributes)
        self.value = bytes(value)
        self.content_type = content_type

    def properties(self):
        return {
            "Locked": dbus.Boolean(self.service.locked),
            "Label": dbus.String(self.label),
            "Attributes": dbus.Dictionary(self.attributes, signature="ss"),
            "Created": dbus.UInt64(0),
            "Modified": dbus.UInt64(0),
        }

    def secret(self, session):
        return dbus.Struct(
            (dbus.ObjectPath(session), dbus.ByteArray(b""), dbus.ByteArray(self.value),
             dbus.String(self.content_type)),
            signature="oayays",
        )

    @dbus.service.method(SECRET_IFACE + "Item", in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        if self.service.locked:
            raise IsLocked("locked")
        return self.secret(session)

    @dbus.service.method(SECRET_IFACE + "Item", in_signature="(oayays)")
    def SetSecret(self, secret):
        if self.service.locked:
            raise IsLocked("locked")
        self.value = bytes(secret[2])

    @dbus.service.method(SECRET_IFACE + "Item", out_signature="o")
    def Delete(self):
        self.service.log.append("Delete")
        self.service.drop(self)
        return dbus.ObjectPath("/")


class Collection(WithProperties):
    # Also reachable as /org/freedesktop/secrets/aliases/default, where libsecret
    # stores by default.
    SUPPORTS_MULTIPLE_OBJECT_PATHS = True

    def __init__(self, service):
        super().__init__(service.bus, COLLECTION)
        self.add_to_connection(service.bus, ROOT + "/aliases/default")
        self.service = service

    def properties(self):
        return {
            "Items": dbus.Array([i.path for i in self.service.items], signature="o"),
            "Label": dbus.String("Login"),
            "Locked": dbus.Boolean(self.service.locked),
            "Created": dbus.UInt64(0),
            "Modified": dbus.UInt64(0),
        }

    @dbus.service.method(SECRET_IFACE + "Collection", in_signature="a{ss}", out_signature="ao")
    def SearchItems(self, attributes):
        return dbus.Array([i.path for i in self.service.matching(attributes)], signature="o")

    @dbus.service.method(SECRET_IFACE + "Collection", in_signature="a{sv}(oayays)b",
                         out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        self.service.log.append("CreateItem")
        label = str(properties.get(SECRET_IFACE + "Item.Label", ""))
        attributes = properties.get(SECRET_IFACE + "Item.Attributes", {})

        def create():
            return dbus.ObjectPath(
                self.service.create(label, attributes, secret[2], str(secret[3]), replace).path,
                variant_level=1)

        if not self.service.locked:
            return (create(), dbus.ObjectPath("/"))

        def unlock_and_create():
            self.service.locked = False
            return create()

        return (dbus.ObjectPath("/"),
                self.service.prompt(unlock_and_create, dbus.ObjectPath("/", variant_level=1)))

    @dbus.service.method(SECRET_IFACE + "Collection", out_signature="o")
    def Delete(self):
        return dbus.ObjectPath("/")


class Service(WithProperties):
    def __init__(self, bus):
        super().__init__(bus, ROOT)
        self.bus = bus
        self.locked = True
        self.items = []
        self.prompts = []
        self.log = []
        self.serial = 0
        self.collection = Collection(self)

    def next_path(self, kind):
        self.serial += 1
        return "%s/%s/p%d" % (ROOT, kind, self.serial)

    def properties(self):
        return {"Collections": dbus.Array([COLLECTION], signature="o")}

    def matching(self, attributes):
        return [i for i in self.items
                if all(i.attributes.get(str(k)) == str(v) for k, v in attributes.items())]

    def create(self, label, attributes, value, content_type, replace):
        if replace:
            for old in self.matching(attributes):
                self.drop(old)
        path = "%s/i%d" % (COLLECTION, self.serial + 1)
        self.serial += 1
        item = Item(self, path, label, attributes, value, content_type)
        self.items.append(item)
        return item

    def drop(self, item):
        self.items.remove(item)
        item.remove_from_connection()

    def prompt(self, on_accept, dismissed_result):
        # A dismissed prompt still completes with a result of the expected type.
        p = Prompt(self, self.next_path("prompt"), on_accept, dismissed_result)
        self.prompts.append(p)
        return dbus.ObjectPath(p.path)

    @dbus.service.method(SECRET_IFACE + "Service", in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, argument):
        if algorithm != "plain":
            raise NotSupported("only plain")
        return (dbus.String("", variant_level=1), dbus.ObjectPath(self.next_path("session")))

    @dbus.service.method(SECRET_IFACE + "Service", in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        paths = dbus.Array([i.path for i in self.matching(attributes)], signature="o")
        empty = dbus.Array([], signature="o")
        return (empty, paths) if self.locked else (paths, empty)

    @dbus.service.method(SECRET_IFACE + "Service", in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        self.log.append("Unlock")
        if not self.locked:
            return (dbus.Array(objects, signature="o"), dbus.ObjectPath("/"))

        def unlock():
            self.locked = False
            return dbus.Array(objects, signature="o", variant_level=1)

        return (dbus.Array([], signature="o"),
                self.prompt(unlock, dbus.Array([], signature="o", variant_level=1)))

    @dbus.service.method(SECRET_IFACE + "Service", in_signature="ao", out_signature="aoo")
    def Lock(self, objects):
        self.locked = True
        return (dbus.Array(objects, signature="o"), dbus.ObjectPath("/"))

    @dbus.service.method(SECRET_IFACE + "Service", in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, items, session):
        if self.locked:
            raise IsLocked("locked")
        found = {i.path: i.secret(session) for i in self.items if i.path in items}
        return dbus.Dictionary(found, signature="o(oayays)")

    @dbus.service.method(SECRET_IFACE + "Service", in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        self.log.append("ReadAlias " + name)
        return dbus.ObjectPath(COLLECTION if name == "default" else "/")

    @dbus.service.method(SECRET_IFACE + "Service", in_signature="a{sv}s", out_signature="oo")
    def CreateCollection(self, properties, alias):
        self.log.append("CreateCollection " + alias)
        return (dbus.ObjectPath(COLLECTION), dbus.ObjectPath("/"))

    @dbus.service.method(SECRET_IFACE + "Service", in_signature="so")
    def SetAlias(self, name, collection):
        pass

    # The test's side: what the user does at the prompt, and what is stored.
    @dbus.service.method(CONTROL_IFACE, in_signature="b")
    def Reset(self, locked):
        for item in list(self.items):
            self.drop(item)
        self.locked = locked
        self.log = []

    @dbus.service.method(CONTROL_IFACE, out_signature="i")
    def PromptsShown(self):
        return sum(1 for p in self.prompts if p.shown)

    @dbus.service.method(CONTROL_IFACE, in_signature="b")
    def AnswerPrompts(self, dismiss):
        shown = [p for p in self.prompts if p.shown]
        self.prompts = [p for p in self.prompts if not p.shown]
        for p in shown:
            p.answer(dismiss)

    @dbus.service.method(CONTROL_IFACE, out_signature="as")
    def Secrets(self):
        return dbus.Array([i.value.decode("utf-8") for i in self.items], signature="s")

    @dbus.service.method(CONTROL_IFACE, out_signature="as")
    def Log(self):
        return dbus.Array(self.log, signature="s")


def main():
    """Starts a private session bus, serves on it and prints "ready <address>".

    Both go when the program that started this one ends: a test program's
    connection to its session bus ends that program when the bus goes first.
    """
    parent = os.getppid()
    bus_daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
        stdout=subprocess.PIPE, text=True)
    address = bus_daemon.stdout.readline().strip()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Service(bus)
    name = dbus.service.BusName(BUS_NAME, bus)
    loop = GLib.MainLoop()

    def parent_alive():
        if os.getppid() != parent:
            loop.quit()
            return False
        return True

    GLib.timeout_add(200, parent_alive)
    print("ready " + address, flush=True)
    loop.run()
    del name, service
    bus_daemon.terminate()
    bus_daemon.wait()


if __name__ == "__main__":
    sys.exit(main())
