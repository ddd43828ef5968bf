#!/usr/bin/env python3
"""Writes protected.ovl, the protected key file that tst_protected_key_file
reads, from the layout in docs/key-file.md alone (no code of the program):
the key sequence and passwords of plain.ovl, at the least cost Argon2id
allows, with a fixed salt and fixed nonces so that the file never changes when
this script runs again. Argon2id and XChaCha20-Poly1305 come from the system's
libsodium through ctypes, the header checksum from hashlib."""

import ctypes
import hashlib
import struct

KEY_SEQUENCE = b"Schl\xfcssel-Probe\x01\xfe"
PASSWORDS = [b"lesen", b"Aut\xf6r", b"Admin 2!"]
PASSES, MEMORY_KIB = 1, 8
SALT = bytes(range(0x10, 0x20))
SLOT_SIZE = 24 + 256 + 16

sodium = ctypes.CDLL("libsodium.so.23")
assert sodium.sodium_init() >= 0
ALG_ARGON2ID13 = 2

header = b"\xff" + b"ZHKEY" + bytes([1, 3]) + struct.pack("<HII", SLOT_SIZE, PASSES, MEMORY_KIB)
header += hashlib.blake2b(header, digest_size=16).digest()
out = header + SALT

for slot, password in enumerate(PASSWORDS, start=1):
    key = ctypes.create_string_buffer(32)
    assert sodium.crypto_pwhash(key, ctypes.c_ulonglong(32), password, ctypes.c_ulonglong(len(password)),
                                SALT, ctypes.c_ulonglong(PASSES), ctypes.c_size_t(MEMORY_KIB * 1024),
                                ctypes.c_int(ALG_ARGON2ID13)) == 0
    nonce = bytes((slot * 32 + j) & 0xFF for j in range(24))
    plain = bytes([len(KEY_SEQUENCE)]) + KEY_SEQUENCE
    plain += bytes(256 - len(plain))
    ad = header + SALT + bytes([slot])
    sealed = ctypes.create_string_buffer(256 + 16)
    sealed_len = ctypes.c_ulonglong(0)
    assert sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed, ctypes.byref(sealed_len), plain, ctypes.c_ulonglong(len(plain)), ad,
        ctypes.c_ulonglong(len(ad)), None, nonce, key) == 0
    out += nonce + sealed.raw[:sealed_len.value]

assert len(out) == 34 + 16 + 3 * SLOT_SIZE
with open(__file__.rsplit("/", 1)[0] + "/protected.ovl", "wb") as f:
    f.write(out)
