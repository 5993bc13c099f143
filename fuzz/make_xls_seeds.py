#!/usr/bin/env python3
"""Writes the .xls seeds of corpus/xlsdecoder from parts.xls, one per rule of
the decoder that FreeXL does not keep itself (it refuses more than 65536 rows
or 256 columns, and sheets without rows or columns, on its own):

    python3 fuzz/make_xls_seeds.py   # from the top of the work tree
"""
import os
import struct

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "xlsdecoder")
# The first sheet's DIMENSION record (id 0x0200, 14 bytes) in parts.xls: first
# and last-plus-one row (32 bits), first and last-plus-one column (16 bits).
DIMENSION = 1705


def with_dimension(rows, columns):
    data = bytearray(open(os.path.join(CORPUS, "parts.xls"), "rb").read())
    assert data[DIMENSION:DIMENSION + 4] == b"\x00\x02\x0e\x00"
    data[DIMENSION + 4:DIMENSION + 16] = struct.pack("<IIHH", 0, rows, 0, columns)
    return bytes(data)


def main():
    seeds = {
        # 20000 x 101 cells, just above the limit of two million a sheet.
        "cells-above-limit.xls": with_dimension(20000, 101),
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
