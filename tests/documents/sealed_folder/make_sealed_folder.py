#!/usr/bin/env python3
"""A sealed folder and a checker of sealed documents, written from
docs/document-format.md alone (no code of the program). BLAKE2b comes from
hashlib; Argon2id, XChaCha20-Poly1305 and Ed25519 from the system's libsodium
through ctypes.

  make_sealed_folder.py make [DIR]
      writes the key file (version 2, passwords lesen/autor/admin, least cost)
      and three documents into DIR (default: this script's folder), with fixed
      salt, nonces and signing seed, so that running it again changes nothing.
  make_sealed_folder.py verify KEYFILE PASSWORD DOCUMENT EXPECTED
      opens KEYFILE with PASSWORD, checks DOCUMENT's signature and encryption
      and compares its text with the bytes of the file EXPECTED and its saved
      name with its file name; exit 0 when all agree, 1 otherwise.
"""

import ctypes
import hashlib
import os
import struct
import sys

sodium = ctypes.CDLL("libsodium.so.23")
assert sodium.sodium_init() >= 0
ALG_ARGON2ID13 = 2

KEY_SEQUENCE = b"Sequenz des versiegelten Ordners \x01\xfe\xe4"
PASSWORDS = [b"lesen", b"autor", b"admin"]
PASSES, MEMORY_KIB = 1, 8
SALT = bytes(range(0x40, 0x50))
SEED = bytes(range(0x80, 0xA0))
SLOT_SIZE = 24 + 288 + 16
DOCUMENTS = {
    "giro.vl": b"Girokonto \xdcberweisung\r\nPIN Karte: 1234\r\nTAN-Liste: 17 42 99\r\n",
    "karte1.vl": b"Kreditkarte 4000 1234 5678 9010, g\xfcltig bis 12/29",
    "leer.vl": b"",
}
CATALOGUE = (b"[Config]\r\nWidth=200\r\n[A]\r\nRoot=Banken\r\n0b=Girokonto\r\n0d=giro.vl\r\n"
             b"1b=Karten\r\n1d=karte*\r\n2b=Leer\r\n2d=leer.vl\r\n")


def buf(data):
    return ctypes.create_string_buffer(bytes(data), len(data)) if data else None


def argon2id(password, salt, passes, memory_kib):
    key = ctypes.create_string_buffer(32)
    assert sodium.crypto_pwhash(key, ctypes.c_ulonglong(32), password, ctypes.c_ulonglong(len(password)),
                                salt, ctypes.c_ulonglong(passes), ctypes.c_size_t(memory_kib * 1024),
                                ctypes.c_int(ALG_ARGON2ID13)) == 0
    return key.raw


def aead_encrypt(message, ad, nonce, key):
    out = ctypes.create_string_buffer(len(message) + 16)
    out_len = ctypes.c_ulonglong(0)
    assert sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(
        out, ctypes.byref(out_len), buf(message), ctypes.c_ulonglong(len(message)), buf(ad),
        ctypes.c_ulonglong(len(ad)), None, nonce, key) == 0
    return out.raw[:out_len.value]


def aead_decrypt(sealed, ad, nonce, key):
    out = ctypes.create_string_buffer(max(len(sealed) - 16, 1))
    out_len = ctypes.c_ulonglong(0)
    if sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(
            out, ctypes.byref(out_len), None, buf(sealed), ctypes.c_ulonglong(len(sealed)), buf(ad),
            ctypes.c_ulonglong(len(ad)), nonce, key) != 0:
        return None
    return out.raw[:out_len.value]


def signing_keys(seed):
    public, secret = ctypes.create_string_buffer(32), ctypes.create_string_buffer(64)
    assert sodium.crypto_sign_seed_keypair(public, secret, seed) == 0
    return public.raw, secret.raw


def sign(message, secret):
    signature = ctypes.create_string_buffer(64)
    assert sodium.crypto_sign_detached(signature, None, buf(message), ctypes.c_ulonglong(len(message)),
                                       secret) == 0
    return signature.raw


def signature_checks(signature, message, public):
    return sodium.crypto_sign_verify_detached(signature, buf(message), ctypes.c_ulonglong(len(message)),
                                              public) == 0


def document_key(key_sequence):
    """The two BLAKE2b steps of the document key."""
    master = hashlib.blake2b(key_sequence, digest_size=32, person=b"zettelhort.doc.1").digest()
    salt = struct.pack("<Q", 1) + bytes(8)
    return hashlib.blake2b(b"", digest_size=32, key=master, salt=salt, person=b"Dokument" + bytes(8)).digest()


def key_file(document_format, public):
    header = b"\xff" + b"ZHKEY" + bytes([2, 3]) + struct.pack("<HII", SLOT_SIZE, PASSES, MEMORY_KIB)
    header += bytes([document_format]) + public
    header += hashlib.blake2b(header, digest_size=16).digest()
    head = header + SALT
    out = head
    for slot, password in enumerate(PASSWORDS, start=1):
        plain = bytes([len(KEY_SEQUENCE)]) + KEY_SEQUENCE
        plain += bytes(256 - len(plain)) + (SEED if slot >= 2 else bytes(32))
        nonce = bytes((slot * 16 + j) & 0xFF for j in range(24))
        out += nonce + aead_encrypt(plain, head + bytes([slot]), nonce, argon2id(password, SALT, PASSES, MEMORY_KIB))
    assert len(out) == 1067
    return out


def seal(text, name, key_sequence, secret, nonce):
    encoded = name.encode("utf-8")
    header = b"\xff" + b"ZHDOC" + bytes([2]) + nonce + struct.pack("<H", len(encoded)) + encoded
    signed = header + aead_encrypt(text, header, nonce, document_key(key_sequence))
    return signed + sign(signed, secret)


def open_key_file(data, password):
    """The key sequence a password opens and the signing public key."""
    if len(data) != 1067 or data[:7] != b"\xffZHKEY\x02":
        raise ValueError("no key file of version 2")
    if hashlib.blake2b(data[:51], digest_size=16).digest() != data[51:67]:
        raise ValueError("header checksum")
    passes, memory_kib = struct.unpack("<II", data[10:18])
    salt, head = data[67:83], data[:83]
    key = argon2id(password, salt, passes, memory_kib)
    for slot in (3, 2, 1):
        at = 83 + (slot - 1) * SLOT_SIZE
        nonce = data[at:at + 24]
        plain = aead_decrypt(data[at + 24:at + SLOT_SIZE], head + bytes([slot]), nonce, key)
        if plain is not None:
            return plain[1:1 + plain[0]], data[19:51]
    raise ValueError("the password opens no slot")


def open_document(data, key_sequence, public):
    """(saved name, text), or an exception naming what failed."""
    if len(data) < 113 or data[:7] != b"\xffZHDOC\x02":
        raise ValueError("not a sealed document")
    name_length = struct.unpack("<H", data[31:33])[0]
    if name_length > 1024 or len(data) < 113 + name_length:
        raise ValueError("name length")
    signed, signature = data[:-64], data[-64:]
    if not signature_checks(signature, signed, public):
        raise ValueError("signature")
    header_end = 33 + name_length
    text = aead_decrypt(signed[header_end:], data[:header_end], data[7:31], document_key(key_sequence))
    if text is None:
        raise ValueError("authentication")
    return data[33:header_end].decode("utf-8"), text


def make(folder):
    public, secret = signing_keys(SEED)
    with open(os.path.join(folder, "zettelhort.ovl"), "wb") as f:
        f.write(key_file(2, public))
    with open(os.path.join(folder, "content.txt"), "wb") as f:
        f.write(CATALOGUE)
    for number, (name, text) in enumerate(sorted(DOCUMENTS.items()), start=1):
        nonce = bytes((0xA0 + number + j) & 0xFF for j in range(24))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(seal(text, name, KEY_SEQUENCE, secret, nonce))


def verify(key_path, password, document_path, expected_path):
    with open(key_path, "rb") as f:
        key_sequence, public = open_key_file(f.read(), password.encode("cp1252"))
    with open(document_path, "rb") as f:
        name, text = open_document(f.read(), key_sequence, public)
    with open(expected_path, "rb") as f:
        expected = f.read()
    if name != os.path.basename(document_path):
        raise ValueError("saved as %r" % name)
    if text != expected:
        raise ValueError("text %r, expected %r" % (text, expected))


def main(argv):
    if len(argv) >= 2 and argv[1] == "make":
        make(argv[2] if len(argv) > 2 else os.path.dirname(os.path.abspath(__file__)))
        return 0
    if len(argv) == 6 and argv[1] == "verify":
        try:
            verify(*argv[2:])
        except ValueError as error:
            print("refused: %s" % error, file=sys.stderr)
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
