#!/usr/bin/env python3
"""Workspace files (".sgw") built and read from their layout with nothing but struct.

  workspace_files.py write FOLDER   writes the fixtures into the folder
  workspace_files.py read FILE      prints what the file holds as key=value lines

All integers are little-endian; a string is an int32 length and that many bytes. A window
placement is eleven int32 (length, flags, show command, minimised x, y, maximised x, y, then
the normal rectangle as left, RIGHT, TOP, bottom); in the Macintosh layout the four point
coordinates are int16. The library-bar state follows the library paths only when there is at
least one; in a Macintosh file it is the placement alone."""

import os
import struct
import sys


def i32(value):
    return struct.pack("<i", value)


def i16(value):
    return struct.pack("<h", value)


def byte(value):
    return struct.pack("<B", value)


def string(text):
    data = text.encode("latin-1")
    return i32(len(data)) + data


def placement(mac, flags, show, min_pt, max_pt, rect):
    """rect is (left, top, right, bottom); the file stores left, right, top, bottom."""
    left, top, right, bottom = rect
    point = i16 if mac else i32
    return (i32(44) + i32(flags) + i32(show) + point(min_pt[0]) + point(min_pt[1]) +
            point(max_pt[0]) + point(max_pt[1]) + i32(left) + i32(right) + i32(top) + i32(bottom))


def window(mac, kind, page, figure, tool, place, z_order):
    data = i32(kind) + i32(page) + i32(figure) + i32(tool)
    if place is None:
        data += byte(0)
    else:
        data += byte(1) + placement(mac, *place)
    return data + i32(z_order)


def bar_state(mac, place, sizes, floating, float_pos, dock_rect, dock_id, as_text):
    data = byte(1) + placement(mac, *place)
    if mac:
        return data
    for size in sizes:
        data += i32(size)
    left, top, right, bottom = dock_rect
    return (data + byte(floating) + i32(float_pos[0]) + i32(float_pos[1]) + i32(left) +
            i32(right) + i32(top) + i32(bottom) + i32(dock_id) + byte(as_text))


def workspace(mac, base, documents, libraries, bar):
    data = i32(1) + byte(1 if mac else 0) + string(base) + i32(len(documents))
    for path, windows in documents:
        data += string(path) + i32(len(windows))
        for entry in windows:
            data += window(mac, *entry)
    data += i32(len(libraries))
    for path in libraries:
        data += string(path)
    if libraries:
        data += bar if bar is not None else byte(0)
    return data


DOCKBAR_LEFT = 59420
FIRST = (0, 1, (-1, -1), (-1, -1), (10, 20, 410, 320))
SECOND = (2, 3, (-1, -1), (-8, -8), (60, 70, 560, 470))
BAR_PLACE = (0, 1, (-1, -1), (-1, -1), (0, 60, 130, 700))
SIZES = (32767, 120, 120, 32767, 150, 300)


def drawing_windows(mac):
    return [
        (1, 0, 0, 5, FIRST, 2),     # page 0
        (1, 2, 0, 3, SECOND, 0),    # page 2, on top
        (1, 1, 12, 0, FIRST, 1),    # a group window
        (2, 1, 7, 0, None, 3),      # a shape table
    ]


def fixtures():
    libraries = ["C:\\Libs\\Basic.sgl", "/home/user/libs/Flow.sgl"]
    docked = bar_state(False, BAR_PLACE, SIZES, 0, (-1, -1), (0, 60, 130, 700), DOCKBAR_LEFT, 0)
    floating = bar_state(False, BAR_PLACE, SIZES, 1, (300, 200), (0, 60, 130, 700), DOCKBAR_LEFT,
                         1)
    return {
        "drawing-docked.sgw": workspace(False, "C:\\Work", [("C:\\Work\\plan.sgd",
                                                             drawing_windows(False))],
                                        libraries, docked),
        "drawing-floating.sgw": workspace(False, "/home/user/work",
                                          [("/home/user/work/plan.sgd", drawing_windows(False)),
                                           ("/home/user/work/other.sgd", [])],
                                          libraries, floating),
        "no-library.sgw": workspace(False, "/w", [("/w/a.sgd", [(1, 0, 0, 0, None, 0)])], [],
                                    None),
        "macintosh.sgw": workspace(True, "HD:Work", [("HD:Work:plan.sgd",
                                                      drawing_windows(True))],
                                   ["HD:Libs:Basic.sgl"], bar_state(True, BAR_PLACE, (), 0,
                                                                    (0, 0), (0, 0, 0, 0), 0, 0)),
    }


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise EOFError("end of file at %d" % self.pos)
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return values

    def int(self):
        return self.take("<i")[0]

    def byte(self):
        return self.take("<B")[0]

    def string(self):
        length = self.int()
        if length < 0 or length > len(self.data) - self.pos:
            raise EOFError("string of %d bytes at %d" % (length, self.pos))
        text = self.data[self.pos:self.pos + length].decode("latin-1")
        self.pos += length
        return text

    def placement(self, mac):
        length, flags, show = self.take("<iii")
        points = self.take("<hhhh" if mac else "<iiii")
        left, right, top, bottom = self.take("<iiii")
        return "%d,%d,%d,%d,%d,%d,%d rect %d,%d,%d,%d" % (
            (length, flags, show) + points + (left, top, right, bottom))


def read(path):
    with open(path, "rb") as handle:
        r = Reader(handle.read())
    lines = []
    version = r.int()
    mac = r.byte()
    lines.append("version=%d" % version)
    lines.append("mac=%d" % mac)
    lines.append("base=%s" % r.string())
    for d in range(r.int()):
        lines.append("document%d=%s" % (d, r.string()))
        for w in range(r.int()):
            kind, page, figure, tool = r.take("<iiii")
            text = "kind %d page %d figure %d tool %d" % (kind, page, figure, tool)
            if r.byte():
                text += " placement " + r.placement(mac)
            text += " z %d" % r.int()
            lines.append("window%d.%d=%s" % (d, w, text))
    libraries = r.int()
    for i in range(libraries):
        lines.append("library%d=%s" % (i, r.string()))
    if libraries and version > 0 and r.byte() == 1:
        text = r.placement(mac)
        if not mac:
            sizes = r.take("<iiiiii")
            floating = r.byte()
            fx, fy, left, right, top, bottom, dock = r.take("<iiiiiii")
            text += " sizes %s floating %d at %d,%d dock %d,%d,%d,%d bar %d text %d" % (
                ",".join(str(s) for s in sizes), floating, fx, fy, left, top, right, bottom,
                dock, r.byte())
        lines.append("bar=" + text)
    if r.pos != len(r.data):
        lines.append("left=%d" % (len(r.data) - r.pos))
    print("\n".join(lines))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        for name, data in fixtures().items():
            with open(os.path.join(sys.argv[2], name), "wb") as handle:
                handle.write(data)
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "read":
        read(sys.argv[2])
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
