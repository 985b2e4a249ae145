#!/usr/bin/python3
"""Writes compound_listing.txt: every stream of every compound file under the corpus folder as
python3-olefile reads it (path, size, CRC-32 of the bytes), or "refused" for a file olefile
finds incorrect. Run once when the corpus changes:

    /usr/bin/python3 tests/data/storage/make_compound_listing.py ../shared/corpus/compound \
        > tests/data/storage/compound_listing.txt

Names are written as UTF-8 with characters below 0x20 and the backslash escaped as \\xNN."""
import os
import sys
import zlib

import olefile


def escape(name):
    return "".join("\\x%02X" % ord(c) if ord(c) < 0x20 or c == "\\" else c for c in name)


def main(folder):
    print("# file\tstream\tsize\tcrc32 (written by make_compound_listing.py with olefile %s)"
          % olefile.__version__)
    files = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                if f.read(8) == olefile.MAGIC:
                    files.append(os.path.relpath(path, folder))
    for relative in sorted(files):
        try:
            ole = olefile.OleFileIO(os.path.join(folder, relative),
                                    raise_defects=olefile.DEFECT_INCORRECT)
        except Exception:
            print("%s\trefused" % relative)
            continue
        for entry in sorted(ole.listdir(streams=True, storages=False)):
            data = ole.openstream(entry).read()
            path = "/".join(escape(part) for part in entry)
            print("%s\t%s\t%d\t%08X" % (relative, path, ole.get_size(entry),
                                        zlib.crc32(data) & 0xFFFFFFFF))
        ole.close()


if __name__ == "__main__":
    main(sys.argv[1])
