#!/usr/bin/env python3
"""Writes plain.ovl, the plain key file that tst_key_file reads, from the
layout alone (no code of the program): five filler runs of 23, 41, 17, 29 and
11 bytes; between them the key sequence (length byte, bytes as they are) and
the read, author and administrator passwords (length byte, each byte XOR
0x5C, 0xA3 and 0x36). The filler is a fixed pattern from 0 to 254 so that the
file never changes when this script runs again."""

RUNS = [23, 41, 17, 29, 11]
MASKS = [0x5C, 0xA3, 0x36]
KEY_SEQUENCE = b"Schl\xfcssel-Probe\x01\xfe"   # Windows-1252: ü
PASSWORDS = [b"lesen", b"Aut\xf6r", b"Admin 2!"]  # Windows-1252: ö


def filler(run):
    return bytes((run * 7 + i * 53) % 255 for i in range(RUNS[run]))


def value(data, mask):
    return bytes([len(data)]) + bytes(b ^ mask for b in data)


out = filler(0) + value(KEY_SEQUENCE, 0)
for i, password in enumerate(PASSWORDS):
    out += filler(i + 1) + value(password, MASKS[i])
out += filler(4)
with open(__file__.rsplit("/", 1)[0] + "/plain.ovl", "wb") as f:
    f.write(out)
