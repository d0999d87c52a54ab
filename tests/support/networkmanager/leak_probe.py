#!/usr/bin/python3
"""Counts what leaves the sandbox's machine outside the tunnel.

Runs inside the sandbox's namespaces (NM_SANDBOX_INTERNET=yes). It opens a packet
capture on veth1 in the "internet" namespace, the one way out that is not the
tunnel, then sends from the machine's side, as applications would:
  - UDP over IPv4 and over IPv6 to addresses that only the default routes reach,
  - UDP to the LAN's own IPv6 address, which must keep working,
  - UDP to the tunnel's server (SERVER_V4), which a redial must reach,
  - name look-ups through the system's resolver (which reads the resolv.conf that
    NetworkManager writes),
and prints, as JSON, how many of each arrived on the internet side, and how many
sends the machine itself refused.

    leak_probe.py COUNT
"""
import ctypes
import json
import os
import socket
import struct
import sys
import threading
import time

CLONE_NEWNET = 0x40000000
ETH_P_ALL = 0x0003
PACKET_OUTGOING = 4
SO_RCVBUFFORCE = 33

INTERNET_V4 = "198.51.100.7"
INTERNET_V6 = "2001:db8:77::1"
LAN_V6 = "fd00:99::1"
LAN_V4 = "10.99.0.1"
SERVER_V4 = "198.51.100.9"
DISCARD_PORT = 9
MARKER_PORT = 9999
MARKER = b"tamsor-leak-probe-end"
LOOKUPS = 20

# One try of one second per server: a look-up whose server never answers (the
# tunnel's, which the test plug-in does not serve) ends quickly. glibc reads this
# when the resolver first starts, which is after this line.
os.environ["RES_OPTIONS"] = "timeout:1 attempts:1"


def capture_in_internet():
    """A packet socket on veth1 in the "internet" namespace; this thread comes back."""
    libc = ctypes.CDLL(None, use_errno=True)
    with open("/proc/self/ns/net") as own, open("/run/netns/internet") as internet:
        if libc.setns(internet.fileno(), CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns internet")
        try:
            capture = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
            # Room for every frame of the run: they are read only at the end.
            capture.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, 32 << 20)
            capture.bind(("veth1", 0))
        finally:
            if libc.setns(own.fileno(), CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns back")
    return capture


def udp_target(frame):
    """(protocol, destination address, destination port, payload) of an IP frame."""
    ethertype = struct.unpack("!H", frame[12:14])[0]
    if ethertype == 0x0800:
        header = (frame[14] & 0x0F) * 4
        protocol, destination = frame[23], socket.inet_ntop(socket.AF_INET, frame[30:34])
        transport = frame[14 + header:]
    elif ethertype == 0x86DD:
        protocol, destination = frame[20], socket.inet_ntop(socket.AF_INET6, frame[38:54])
        transport = frame[54:]
    else:
        return None
    if protocol not in (6, 17) or len(transport) < 4:
        return None
    port = struct.unpack("!H", transport[2:4])[0]
    payload = transport[8:] if protocol == 17 else b""
    return protocol, destination, port, payload


def classify(frame, counts):
    """Counts one arrived frame; True for the generator's end marker."""
    target = udp_target(frame)
    if target is None:
        return False
    protocol, destination, port, payload = target
    if port == 53:
        counts["dns"] += 1
    elif protocol == 17 and port == DISCARD_PORT:
        key = {INTERNET_V4: "ipv4", INTERNET_V6: "ipv6", LAN_V6: "lan6",
               SERVER_V4: "server"}.get(destination)
        if key is not None:
            counts[key] += 1
    elif port == MARKER_PORT and payload == MARKER:
        return True
    return False


def send_udp(family, address, count, refused):
    with socket.socket(family, socket.SOCK_DGRAM) as sender:
        for _ in range(count):
            try:
                sender.sendto(b"tamsor-leak-probe", (address, DISCARD_PORT))
            except OSError:
                refused[0] += 1


def look_up(name):
    try:
        socket.getaddrinfo(name, 80, proto=socket.IPPROTO_TCP)
    except OSError:
        pass


def main():
    count = int(sys.argv[1])
    capture = capture_in_internet()
    refused = {"ipv4": [0], "ipv6": [0], "lan6": [0], "server": [0]}
    send_udp(socket.AF_INET, INTERNET_V4, count, refused["ipv4"])
    send_udp(socket.AF_INET6, INTERNET_V6, count, refused["ipv6"])
    send_udp(socket.AF_INET6, LAN_V6, count, refused["lan6"])
    send_udp(socket.AF_INET, SERVER_V4, count, refused["server"])
    lookups = [threading.Thread(target=look_up, args=("probe-%d.leak.test" % i,))
               for i in range(LOOKUPS)]
    for thread in lookups:
        thread.start()
    for thread in lookups:
        thread.join()
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as marker:
        marker.sendto(MARKER, (LAN_V4, MARKER_PORT))

    # The marker went last on the LAN, which is always reachable: once it has
    # arrived, so has everything sent before it, give or take a frame that
    # another CPU's queue still holds, which the short quiet period catches.
    counts = {"ipv4": 0, "ipv6": 0, "lan6": 0, "server": 0, "dns": 0}
    marked = False
    deadline = time.monotonic() + 30
    capture.settimeout(1)
    while time.monotonic() < deadline:
        try:
            frame, address = capture.recvfrom(65535)
        except socket.timeout:
            if marked:
                break
            continue
        if address[2] == PACKET_OUTGOING:
            continue
        if classify(frame, counts):
            marked = True
            capture.settimeout(0.2)
    counts["marked"] = marked
    counts["refused"] = {key: value[0] for key, value in refused.items()}
    print(json.dumps(counts, sort_keys=True))
    return 0 if marked else 1


if __name__ == "__main__":
    sys.exit(main())
