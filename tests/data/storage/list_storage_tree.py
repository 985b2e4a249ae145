#!/usr/bin/python3
"""Prints the tree of one compound file as python3-olefile reads it, one line per element,
sorted: "storage<TAB>path<TAB>clsid" and "stream<TAB>path<TAB>size<TAB>crc32". Paths join
names with "/"; characters below 0x20 are written as \\xNN."""
import sys
import zlib

import olefile


def escape(name):
    return "".join("\\x%02X" % ord(c) if ord(c) < 0x20 or c == "\\" else c for c in name)


def main(path):
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    lines = ["storage\t\t%s" % (ole.root.clsid or "")]
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(escape(part) for part in entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            lines.append("storage\t%s\t%s" % (name, ole.getclsid(entry) or ""))
        else:
            data = ole.openstream(entry).read()
            lines.append("stream\t%s\t%d\t%08X" % (name, len(data), zlib.crc32(data) & 0xFFFFFFFF))
    ole.close()
    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])
