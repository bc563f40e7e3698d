#!/usr/bin/env python3
"""Writes a tree of client directories, each with its two stored copies in the newer format
(a few KB each): make_tree.py DIR CLIENTS."""
import os
import struct
import sys


def newer(client):
    out = bytearray(b"\xdd\xcc\xbb\xaa")
    for a in range(12):
        name = b"Application%02d" % a
        out += b"APPN" + b"\x5a" * 12 + struct.pack("<I", len(name)) + name + b"\0"
        for k in range(8):
            key = b"Key%02d" % k
            value = b"C:\\ZEL\\client%05d\\value%02d%02d\0" % (client, a, k)
            out += b"KEYV" + b"\x5a" * 8 + struct.pack("<III", len(value), 0, 0x5A5A5A5A)
            out += struct.pack("<I", len(key)) + key + b"\0" + value
    return bytes(out)


root, clients = sys.argv[1], int(sys.argv[2])
for c in range(clients):
    d = os.path.join(root, "client%05d" % c, "ZEL")
    os.makedirs(d, exist_ok=True)
    data = newer(c)
    for name in ("ZELINI.20", "ZELSYINI.20"):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
