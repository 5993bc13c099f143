#!/usr/bin/env python3
"""Writes the zip seeds of corpus/updatepackage: one archive per rule of the
zip reader and of the package unpacking, the smallest that a replay refuses
only while that rule holds (see the table in CMakeLists.txt).

    python3 fuzz/make_zip_seeds.py   # from the top of the work tree
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "updatepackage")
UNIX = 3 << 8  # "made on Unix" in the version field


class Entry:
    def __init__(self, name, data=b"x", method=0, packed=None, size=None, flags=0, mode=0o100644,
                 extra=b"", local_sig=0x04034B50, record_sig=0x02014B50, name_length=None,
                 record_sizes=None, record_offset=None):
        self.name = name.encode() if isinstance(name, str) else name
        self.data = data
        self.method = method
        if packed is None:
            packed = data if method == 0 else zlib.compress(data)[2:-4]
        self.packed = packed
        self.size = len(data) if size is None else size
        self.flags = flags
        self.mode = mode
        self.extra = extra
        self.local_sig = local_sig
        self.record_sig = record_sig
        self.name_length = name_length
        # (compressed, size) written in the directory record instead of the real ones
        self.record_sizes = record_sizes
        self.record_offset = record_offset


def local_header(e):
    crc = zlib.crc32(e.data)
    return struct.pack("<IHHHHHIIIHH", e.local_sig, 20, e.flags, e.method, 0, 0, crc, len(e.packed), e.size,
                       len(e.name), 0) + e.name + e.packed


def record(e, offset):
    crc = zlib.crc32(e.data)
    packed, size = e.record_sizes if e.record_sizes else (len(e.packed), e.size)
    offset = e.record_offset if e.record_offset is not None else offset
    name_length = len(e.name) if e.name_length is None else e.name_length
    return struct.pack("<IHHHHHHIIIHHHHHII", e.record_sig, UNIX | 20, 20, e.flags, e.method, 0, 0, crc, packed,
                       size, name_length, len(e.extra), 0, 0, 0, e.mode << 16, offset) + e.name + e.extra


def end_record(count, size, offset, disk=0, directory_disk=0, on_disk=None):
    on_disk = count if on_disk is None else on_disk
    return struct.pack("<IHHHHIIH", 0x06054B50, disk, directory_disk, on_disk, count, size, offset, 0)


def zip64_end(count, size, offset, at, disk=0, directory_disk=0, on_disk=None, sig=0x06064B50,
              locator_disk=0, disks=1):
    on_disk = count if on_disk is None else on_disk
    record = struct.pack("<IQHHIIQQQQ", sig, 44, 45, 45, disk, directory_disk, on_disk, count, size, offset)
    locator = struct.pack("<IIQI", 0x07064B50, locator_disk, at, disks)
    return record + locator


def archive(entries, count=None, listed=None, end=None, zip64=None, tail=b""):
    """entries go into the file; the directory lists `listed` of them (all by
    default) and the end record counts `count` (the directory's records by
    default) over the first `listed` records' bytes when `end` says "short".
    zip64: dict of zip64_end arguments, or None; the classic record then
    counts what `end` gives."""
    body = b""
    offsets = []
    for e in entries:
        offsets.append(len(body))
        body += local_header(e)
    directory_at = len(body)
    records = [record(e, o) for e, o in zip(entries, offsets)]
    directory = b"".join(records)
    count = len(records) if count is None else count
    out = body + directory
    if zip64 is not None:
        args = dict(count=count, size=len(directory), offset=directory_at, at=len(out))
        args.update(zip64)
        out += zip64_end(**args)
    if end == "first":
        # The classic record describes the first record only.
        out += end_record(1, len(records[0]), directory_at)
    elif end == "saturated":
        out += end_record(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
    elif isinstance(end, dict):
        args = dict(count=count, size=len(directory), offset=directory_at)
        args.update(end)
        out += end_record(**args)
    else:
        out += end_record(count, len(directory), directory_at)
    return out + tail


def zip64_extra(*values, length=None):
    field = b"".join(struct.pack("<Q", v) for v in values)
    return struct.pack("<HH", 1, len(field) if length is None else length) + field


def seeds():
    a = Entry("a")
    b = Entry("b")
    zeros = bytes(40000)
    return {
        # The zip reader's directory.
        "dir-beyond-count.zip": archive([a, b], count=1),
        "dir-record-signature.zip": archive([Entry("a", record_sig=0x02014B51)]),
        "dir-record-length.zip": archive([Entry("a", name_length=0xFFFF)]),
        "dir-disk.zip": archive([a], end={"disk": 1}),
        "dir-directory-disk.zip": archive([a], end={"directory_disk": 1}),
        "dir-count-on-disk.zip": archive([a], end={"on_disk": 2}),
        "zip64-count.zip": archive([a, b], zip64={}, end="first"),
        "zip64-record-signature.zip": archive([a], zip64={"sig": 0x06064B51}, end="saturated"),
        "zip64-locator-disk.zip": archive([a], zip64={"locator_disk": 1}, end="saturated"),
        "zip64-disks.zip": archive([a], zip64={"disks": 2}, end="saturated"),
        "zip64-record-disk.zip": archive([a], zip64={"disk": 1}, end="saturated"),
        "zip64-record-directory-disk.zip": archive([a], zip64={"directory_disk": 1}, end="saturated"),
        "zip64-record-count-on-disk.zip": archive([a], zip64={"on_disk": 2}, end="saturated"),
        "zip64-extra-missing.zip": archive([Entry("a", record_sizes=(1, 0xFFFFFFFF))]),
        "zip64-extra-short.zip": archive([Entry("a", record_sizes=(1, 0xFFFFFFFF), extra=zip64_extra(1, length=4))]),
        "zip64-extra-overrun.zip": archive([Entry("a", record_sizes=(1, 0xFFFFFFFF),
                                                  extra=struct.pack("<HHI", 1, 8, 1)), Entry("b")]),
        "local-signature.zip": archive([Entry("a", local_sig=0x04034B51)]),
        "data-beyond-file.zip": archive([Entry("a", record_sizes=(200, 1))]),
        "end-truncated.zip": archive([a]) + b"PK\x05\x06",
        # Reading an entry (the harness reads with a limit of 4096 bytes).
        "stored-size.zip": archive([Entry("a", data=b"abcde", record_sizes=(5, 3))]),
        "stored-limit.zip": archive([Entry("a", data=bytes(5000))]),
        "deflate-limit.zip": archive([Entry("a", data=bytes(5000), method=8)]),
        "deflate-size.zip": archive([Entry("a", data=bytes(20), method=8, record_sizes=None, size=10)]),
        "deflate-damaged.zip": archive([Entry("a", data=b"x", method=8, packed=b"\x07\x00\x00\x00")]),
        "method-unknown.zip": archive([Entry("a", data=b"abc", method=12, packed=zlib.compress(b"abc")[2:-4])]),
        # The package's unpacking.
        "absolute-name.zip": archive([Entry("/tmp/quorvel-fuzz-absolute-entry")]),
        "encrypted.zip": archive([Entry("a", flags=1)]),
        "name-c1-control.zip": archive([a, Entry("b\u0085c")]),
        "name-line-separator.zip": archive([a, Entry("b\u2028c")]),
        "name-bidi-override.zip": archive([a, Entry("b\u202etxt.exe")]),
        "name-bidi-isolate.zip": archive([a, Entry("b\u2066c\u2069/d")]),
        "budget.zip": archive([Entry("a", data=zeros, method=8), Entry("b", data=zeros, method=8)]),
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
