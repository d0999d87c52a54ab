#!/usr/bin/python3
"""Counts what leaks around a tunnel's drop, paced as an application sends.

Runs inside the sandbox's namespaces (NM_SANDBOX_INTERNET=yes), started before
the drop: it opens the capture on the "internet" side (see leak_probe.py), then
sends UDP to an address only the default routes reach at RATE packets per
second for SECONDS, each packet carrying its send time (CLOCK_MONOTONIC, the
same clock the caller reads). It prints, as JSON, the send times of the packets
that arrived outside the tunnel.

    drop_leak_probe.py SECONDS RATE
"""
import json
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from leak_probe import INTERNET_V4, DISCARD_PORT, PACKET_OUTGOING, capture_in_internet, udp_target  # noqa: E402

TAG = b"tamsor-drop-probe"


def main():
    seconds, rate = float(sys.argv[1]), int(sys.argv[2])
    capture = capture_in_internet()
    capture.setblocking(False)
    arrived = []

    def drain():
        while True:
            try:
                frame, address = capture.recvfrom(65535)
            except BlockingIOError:
                return
            if address[2] == PACKET_OUTGOING:
                continue
            target = udp_target(frame)
            if target and target[1] == INTERNET_V4 and target[3].startswith(TAG):
                arrived.append(struct.unpack("!d", target[3][len(TAG):len(TAG) + 8])[0])

    print("started", flush=True)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        start = time.monotonic()
        for n in range(int(seconds * rate)):
            due = start + n / rate
            while time.monotonic() < due:
                time.sleep(max(0.0, due - time.monotonic()))
            try:
                sender.sendto(TAG + struct.pack("!d", time.monotonic()), (INTERNET_V4, DISCARD_PORT))
            except OSError:
                pass  # refused on the machine: nothing left
            if n % 50 == 0:
                drain()
    time.sleep(0.5)
    drain()
    print(json.dumps({"arrived": arrived}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
