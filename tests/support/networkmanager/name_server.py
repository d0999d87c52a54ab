#!/usr/bin/python3
"""A name server for the tests: answers A queries for the names it is given.

    name_server.py ADDRESS WATCH NAME=IPV4...

Listens on UDP port 53 of ADDRESS and answers each NAME with its IPv4 address,
every other name and type with no answer. It ends once the path WATCH is gone
(the sandbox's bus socket), so it never outlives the test that started it.
"""
import os
import select
import socket
import struct
import sys


def question_end(packet):
    at = 12
    while packet[at] != 0:
        at += 1 + packet[at]
    return at + 5  # the root label, type and class


def name_of(packet):
    labels, at = [], 12
    while packet[at] != 0:
        labels.append(packet[at + 1:at + 1 + packet[at]].decode("ascii", "replace"))
        at += 1 + packet[at]
    return ".".join(labels).lower()


def answer(packet, table):
    end = question_end(packet)
    qtype = struct.unpack("!H", packet[end - 4:end - 2])[0]
    address = table.get(name_of(packet)) if qtype == 1 else None
    header = packet[:2] + struct.pack("!HHHHH", 0x8180, 1, 1 if address else 0, 0, 0)
    reply = header + packet[12:end]
    if address:
        reply += struct.pack("!HHHIH", 0xC00C, 1, 1, 0, 4) + socket.inet_aton(address)
    return reply


def main():
    address, watch = sys.argv[1], sys.argv[2]
    table = dict(pair.lower().split("=") for pair in sys.argv[3:])
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind((address, 53))
    while os.path.exists(watch):
        if not select.select([server], [], [], 0.5)[0]:
            continue
        packet, sender = server.recvfrom(1500)
        try:
            server.sendto(answer(packet, table), sender)
        except (IndexError, struct.error):
            pass  # not a query we can read


if __name__ == "__main__":
    main()
