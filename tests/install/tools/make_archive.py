#!/usr/bin/env python3
"""Packs test packages the way the tools patch authors use would.

  make_archive.py zipfile METHOD OUT DIR   Python's zipfile (deflate, bzip2, lzma, stored)
  make_archive.py zstd OUT DIR             a zip whose entries are zstd streams (method 93)
                                           made by the zstd program
  make_archive.py rar5 OUT NAME PATH ...   a RAR 5 archive of stored entries named NAME
                                           with the bytes of PATH ("-" makes a folder)
  make_archive.py rar4 CHARSET OUT NAME PATH ...
                                           the same as a RAR 4 archive, whose names are
                                           stored in CHARSET (as an old WinRAR stores them)
"""
import os
import struct
import subprocess
import sys
import time
import zipfile
import zlib

METHODS = {"deflate": zipfile.ZIP_DEFLATED, "bzip2": zipfile.ZIP_BZIP2,
           "lzma": zipfile.ZIP_LZMA, "stored": zipfile.ZIP_STORED}


def tree(folder):
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            yield os.path.relpath(path, folder).replace(os.sep, "/"), path


def pack_zipfile(method, out, folder):
    with zipfile.ZipFile(out, "w", METHODS[method]) as archive:
        for name, path in tree(folder):
            archive.write(path, name)


def pack_zstd(out, folder):
    body, central = b"", b""
    for name, path in tree(folder):
        data = open(path, "rb").read()
        packed = subprocess.run(["zstd", "-q", "-c", "-19"], input=data, stdout=subprocess.PIPE, check=True).stdout
        raw, crc, offset = name.encode(), zlib.crc32(data), len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 63, 0x800, 93, 0, 0x5021, crc, len(packed), len(data),
                            len(raw), 0) + raw + packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 63, 63, 0x800, 93, 0, 0x5021, crc, len(packed),
                               len(data), len(raw), 0, 0, 0, 0, 0, offset) + raw
    count = central.count(b"PK\x01\x02")
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(body), 0)
    open(out, "wb").write(body + central + end)


def vint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def rar5_block(body):
    sized = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(sized)) + sized


def pack_rar5(out, pairs):
    stamp = int(time.mktime((2021, 3, 4, 5, 6, 8, 0, 0, -1)))
    blob = b"Rar!\x1a\x07\x01\x00" + rar5_block(vint(1) + vint(0) + vint(0))
    for name, path in zip(pairs[0::2], pairs[1::2]):
        raw = name.encode()
        if path == "-":
            body = vint(2) + vint(0x2) + vint(0) + vint(0x3) + vint(0) + vint(0x10) + struct.pack("<I", stamp)
            blob += rar5_block(body + vint(0) + vint(0) + vint(len(raw)) + raw)
            continue
        data = open(path, "rb").read()
        body = vint(2) + vint(0x2) + vint(len(data)) + vint(0x6) + vint(len(data)) + vint(0x20)
        body += struct.pack("<II", stamp, zlib.crc32(data)) + vint(0) + vint(0) + vint(len(raw)) + raw
        blob += rar5_block(body) + data
    blob += rar5_block(vint(5) + vint(0) + vint(0))
    open(out, "wb").write(blob)


def rar4_block(kind, flags, fields):
    body = struct.pack("<BHH", kind, flags, 7 + len(fields)) + fields
    return struct.pack("<H", zlib.crc32(body) & 0xFFFF) + body


def pack_rar4(charset, out, pairs):
    dos_time = (41 << 25) | (3 << 21) | (4 << 16) | (5 << 11) | (6 << 5) | 4
    blob = b"Rar!\x1a\x07\x00" + rar4_block(0x73, 0, b"\0" * 6)
    for name, path in zip(pairs[0::2], pairs[1::2]):
        raw = name.replace("/", "\\").encode(charset)
        folder = path == "-"
        data = b"" if folder else open(path, "rb").read()
        fields = struct.pack("<IIBIIBBHI", len(data), len(data), 2, zlib.crc32(data), dos_time, 20, 0x30, len(raw),
                             0x10 if folder else 0x20) + raw
        blob += rar4_block(0x74, 0x8000 | (0xE0 if folder else 0), fields) + data
    blob += rar4_block(0x7B, 0x4000, b"")
    open(out, "wb").write(blob)


def main(args):
    if args[0] == "zipfile":
        pack_zipfile(args[1], args[2], args[3])
    elif args[0] == "zstd":
        pack_zstd(args[1], args[2])
    elif args[0] == "rar5":
        pack_rar5(args[1], args[2:])
    elif args[0] == "rar4":
        pack_rar4(args[1], args[2], args[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
