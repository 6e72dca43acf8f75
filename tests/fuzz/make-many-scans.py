#!/usr/bin/env python3
"""Writes a preview harness input whose picture is a progressive JPEG that
declares 4096 x 4096 grey and holds SCANS empty DC scans of 10 bytes each:
every scan costs the decoder a pass over all 262144 blocks of the declared
area, the most decoding a byte can ask for.

The input is three datagrams of a throwaway run (its closing fragment makes the
run valid), then the picture in three fragments; each datagram after its
two-byte big-endian length, as the harness reads them.
Usage: tests/fuzz/make-many-scans.py SCANS OUTPUT"""
import struct
import sys


def segment(marker, body):
    return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body


def jpeg(scans, side=4096):
    flat_table = segment(0xDB, b"\x00" + b"\x01" * 64)
    # One component; a block per unit of the scan.
    frame = segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) + bytes([1, 0x11, 0]))
    # The standard luminance DC table.
    bits = bytes([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0])
    dc_table = segment(0xC4, b"\x00" + bits + bytes(range(12)))
    # DC first scan, Ss = Se = Ah = Al = 0, and no data.
    scan = segment(0xDA, bytes([1, 1, 0, 0, 0, 0]))
    return b"\xff\xd8" + flat_table + frame + dc_table + scan * scans + b"\xff\xd9"


def fragment(total, index, last, payload):
    header = struct.pack(">i12xiii8xi4x", 1, total, index, last, len(payload))
    return header + payload


def framed(datagram):
    return struct.pack(">H", len(datagram)) + datagram


def main():
    scans, output = int(sys.argv[1]), sys.argv[2]
    picture = jpeg(scans)
    piece = (len(picture) + 2) // 3
    datagrams = [fragment(3, i, 2, b"x") for i in range(3)]
    datagrams += [fragment(len(picture), i, 2, picture[i * piece:(i + 1) * piece]) for i in range(3)]
    if any(len(d) > 0xFFFF for d in datagrams):
        sys.exit("too many scans for three datagrams")
    with open(output, "wb") as f:
        f.write(b"".join(framed(d) for d in datagrams))


main()
