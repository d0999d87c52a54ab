#!/usr/bin/env python3
"""Answers TCP handshakes for a block of addresses after a delay, from a TUN
device: every SYN sent into the device is answered with a SYN-ACK 15 to 70 ms
later (the same delay for the same address each time), so a line's latency can be
measured on a machine whose kernel has no netem. One address (the first argument
after the device, if given) never answers. Everything else sent in is dropped.
Usage: delayed-handshakes.py DEVICE [SILENT-ADDRESS]   (as root; prints "ready")"""
import fcntl
import heapq
import os
import select
import socket
import struct
import sys
import time
import zlib

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def syn_ack(packet):
    """The SYN-ACK for a SYN, or None for any other packet."""
    if len(packet) < 40 or packet[0] >> 4 != 4 or packet[9] != socket.IPPROTO_TCP:
        return None
    header = (packet[0] & 0x0F) * 4
    source, destination = packet[12:16], packet[16:20]
    tcp = packet[header:]
    source_port, destination_port, sequence = struct.unpack("!HHI", tcp[:8])
    flags = tcp[13]
    if not flags & 0x02 or flags & 0x10:  # a SYN, not a SYN-ACK
        return None
    answer = struct.pack("!HHIIBBHHH", destination_port, source_port, 0x5EED,
                         (sequence + 1) & 0xFFFFFFFF, 5 << 4, 0x12, 65535, 0, 0)
    pseudo = destination + source + struct.pack("!BBH", 0, socket.IPPROTO_TCP, len(answer))
    answer = answer[:16] + struct.pack("!H", checksum(pseudo + answer)) + answer[18:]
    ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(answer), 0, 0, 64,
                     socket.IPPROTO_TCP, 0, destination, source)
    ip = ip[:10] + struct.pack("!H", checksum(ip)) + ip[12:]
    return destination, ip + answer


def main():
    device = sys.argv[1].encode()
    silent = socket.inet_aton(sys.argv[2]) if len(sys.argv) > 2 else None
    tun = os.open("/dev/net/tun", os.O_RDWR)
    fcntl.ioctl(tun, TUNSETIFF, struct.pack("16sH", device, IFF_TUN | IFF_NO_PI))
    print("ready", flush=True)
    due = []
    count = 0
    while True:
        wait = max(0.0, due[0][0] - time.monotonic()) if due else None
        readable, _, _ = select.select([tun], [], [], wait)
        now = time.monotonic()
        while due and due[0][0] <= now:
            os.write(tun, heapq.heappop(due)[2])
        if not readable:
            continue
        answered = syn_ack(os.read(tun, 65535))
        if answered is None or answered[0] == silent:
            continue
        delay = (15 + zlib.crc32(answered[0]) % 56) / 1000
        count += 1
        heapq.heappush(due, (now + delay, count, answered[1]))


if __name__ == "__main__":
    main()
