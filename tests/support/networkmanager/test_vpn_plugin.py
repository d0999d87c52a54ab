#!/usr/bin/python3
"""A stand-in NetworkManager VPN plug-in for the tests.

NetworkManager starts it as it starts a real plug-in (with --bus-name when the
.name file allows several connections). Instead of a PPP link it opens a TUN
device and reports an IPv4 configuration, so the daemon brings the VPN up for
real. It checks the profile's data the way the real plug-ins do (unknown keys
and malformed values fail the connect), the password "wrong" is refused as
a login failure, and with the password "stall" the connect never completes.

While the file REACH_MARK exists it also reaches for the server as a real
plug-in does before it starts its link: the gateway's name is looked up through
the system's resolver and the kernel must have a route to the address, or the
connect fails.
"""
import fcntl
import os
import re
import socket
import struct
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PLUGIN_IFACE = "org.freedesktop.NetworkManager.VPN.Plugin"
PLUGIN_PATH = "/org/freedesktop/NetworkManager/VPN/Plugin"

# NMVpnServiceState and NMVpnPluginFailure values.
STATE_STARTING, STATE_STARTED, STATE_STOPPING, STATE_STOPPED = 3, 4, 5, 6
FAILURE_LOGIN_FAILED, FAILURE_CONNECT_FAILED = 0, 1

COMMON_KEYS = {"gateway", "user", "password-flags", "domain", "refuse-eap", "require-mppe",
               "require-mppe-128", "mppe-stateful", "nobsdcomp", "nodeflate", "no-vj-comp",
               "lcp-echo-failure", "lcp-echo-interval"}
PROTOCOL_KEYS = {
    "pptp": COMMON_KEYS,
    "l2tp": COMMON_KEYS | {"ipsec-enabled"},
    "sstp": COMMON_KEYS | {"connection-type", "ignore-cert-warn", "ca-cert"},
}
BOOLEAN_KEYS = {"refuse-eap", "require-mppe", "require-mppe-128", "mppe-stateful", "nobsdcomp",
                "nodeflate", "no-vj-comp", "ipsec-enabled", "ignore-cert-warn"}

REACH_MARK = "/etc/NetworkManager/test-vpn-reaches-gateway"

TUNSETIFF = 0x400454CA
IFF_TUN, IFF_NO_PI = 0x0001, 0x1000


def ip_u32(text):
    """An IPv4 address as NetworkManager wants it: network byte order in a u32."""
    return struct.unpack("=I", socket.inet_aton(text))[0]


def check_data(protocol, data):
    """None when the data is what the real plug-in would accept, else why not."""
    allowed = PROTOCOL_KEYS[protocol]
    for key, value in data.items():
        if key not in allowed:
            return "unknown key " + key
        if key in BOOLEAN_KEYS and value not in ("yes", "no"):
            return "bad boolean " + key
    gateway = data.get("gateway", "")
    if protocol in ("pptp", "l2tp") and not re.fullmatch(r"[A-Za-z0-9.-]+", gateway):
        return "bad gateway " + gateway
    if protocol == "sstp" and not re.fullmatch(r"[A-Za-z0-9.-]+(:[0-9]+)?", gateway):
        return "bad gateway " + gateway
    if protocol == "sstp" and data.get("connection-type") != "password":
        return "sstp needs connection-type password"
    return None


def reach(gateway):
    """None when the server can be reached, else why not."""
    host = gateway.split(":")[0]
    try:
        address = socket.getaddrinfo(host, 1723, socket.AF_INET, socket.SOCK_DGRAM)[0][4][0]
    except OSError as error:
        return "cannot look up %s: %s" % (host, error)
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.connect((address, 1723))  # a route look-up, nothing is sent
    except OSError as error:
        return "no way to %s (%s): %s" % (host, address, error)
    finally:
        probe.close()
    return None


class Plugin(dbus.service.Object):
    def __init__(self, bus, protocol, loop):
        super().__init__(bus, PLUGIN_PATH)
        self.protocol = protocol
        self.loop = loop
        self.state = 1
        self.tun = None

    def set_state(self, state):
        self.state = state
        self.StateChanged(dbus.UInt32(state))

    def log(self, text):
        print("test-vpn-plugin[%s]: %s" % (self.protocol, text), file=sys.stderr, flush=True)

    @dbus.service.signal(PLUGIN_IFACE, signature="u")
    def StateChanged(self, state):
        pass

    @dbus.service.signal(PLUGIN_IFACE, signature="a{sv}")
    def Config(self, config):
        pass

    @dbus.service.signal(PLUGIN_IFACE, signature="a{sv}")
    def Ip4Config(self, config):
        pass

    @dbus.service.signal(PLUGIN_IFACE, signature="u")
    def Failure(self, reason):
        pass

    @dbus.service.method(PLUGIN_IFACE, in_signature="a{sa{sv}}", out_signature="s")
    def NeedSecrets(self, settings):
        return ""

    @dbus.service.method(PLUGIN_IFACE, in_signature="a{sa{sv}}a{sv}", out_signature="")
    def ConnectInteractive(self, connection, details):
        raise dbus.exceptions.DBusException(
            "not supported", name="org.freedesktop.NetworkManager.VPN.Error.InteractiveNotSupported")

    @dbus.service.method(PLUGIN_IFACE, in_signature="a{sa{sv}}", out_signature="")
    def Connect(self, connection):
        vpn = connection.get("vpn", {})
        data = {str(k): str(v) for k, v in vpn.get("data", {}).items()}
        secrets = {str(k): str(v) for k, v in vpn.get("secrets", {}).items()}
        self.log("connect %s" % sorted(data.items()))
        GLib.idle_add(self.bring_up, data, secrets)

    def bring_up(self, data, secrets):
        self.set_state(STATE_STARTING)
        problem = check_data(self.protocol, data)
        if problem is not None:
            self.log(problem)
            self.fail(FAILURE_CONNECT_FAILED)
            return False
        if secrets.get("password") == "wrong" or not data.get("user"):
            self.fail(FAILURE_LOGIN_FAILED)
            return False
        if secrets.get("password") == "stall":
            return False  # a server that never answers
        if os.path.exists(REACH_MARK):
            problem = reach(data.get("gateway", ""))
            if problem is not None:
                self.log(problem)
                self.fail(FAILURE_CONNECT_FAILED)
                return False
            self.log("reached " + data.get("gateway", ""))
        self.tun = os.open("/dev/net/tun", os.O_RDWR)
        name = fcntl.ioctl(self.tun, TUNSETIFF, struct.pack("16sH", b"", IFF_TUN | IFF_NO_PI))
        tundev = name[:16].rstrip(b"\0").decode()
        self.Config({"tundev": tundev, "gateway": dbus.UInt32(ip_u32("10.99.0.1")),
                     "has-ip4": True, "has-ip6": False, "mtu": dbus.UInt32(1400)})
        self.Ip4Config({"address": dbus.UInt32(ip_u32("10.200.0.2")),
                        "prefix": dbus.UInt32(32),
                        "ptp": dbus.UInt32(ip_u32("10.200.0.1")),
                        "dns": dbus.Array([dbus.UInt32(ip_u32("10.200.0.1"))], signature="u")})
        self.set_state(STATE_STARTED)
        return False

    def fail(self, reason):
        self.Failure(dbus.UInt32(reason))
        self.set_state(STATE_STOPPED)
        GLib.timeout_add(200, self.loop.quit)

    @dbus.service.method(PLUGIN_IFACE, in_signature="", out_signature="")
    def Disconnect(self):
        self.set_state(STATE_STOPPING)
        if self.tun is not None:
            os.close(self.tun)
            self.tun = None
        self.set_state(STATE_STOPPED)
        GLib.timeout_add(200, self.loop.quit)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name == "State":
            return dbus.UInt32(self.state)
        raise dbus.exceptions.DBusException("no property " + name)


def main():
    protocol = os.path.basename(sys.argv[0]).rsplit("-", 1)[-1]
    bus_name = "org.freedesktop.NetworkManager." + protocol
    if "--bus-name" in sys.argv:
        bus_name = sys.argv[sys.argv.index("--bus-name") + 1]
    DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()
    bus = dbus.SystemBus()
    keep = dbus.service.BusName(bus_name, bus)
    plugin = Plugin(bus, protocol, loop)
    loop.run()
    del keep, plugin


if __name__ == "__main__":
    main()
