#!/usr/bin/env python3
"""An independent reader of the flat document file (format 37), written from its layout with
nothing but struct. It walks the header, the pages with their figure records, the saved view
state, the drawing settings and the data blocks, and prints what it found as key=value lines."""

import struct
import sys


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

    def dword(self):
        return self.take("<I")[0]

    def word(self):
        return self.take("<H")[0]

    def byte(self):
        return self.take("<B")[0]

    def double(self):
        return self.take("<d")[0]

    def bytes(self, count):
        if count < 0 or self.pos + count > len(self.data):
            raise EOFError("block of %d at %d" % (count, self.pos))
        value = self.data[self.pos:self.pos + count]
        self.pos += count
        return value

    def string(self):
        return self.bytes(self.int()).decode("latin-1")

    def left(self):
        return len(self.data) - self.pos


# Cell classes by the width of their value.
DOUBLE, INT, BYTE, STRING, REF = "d", "i", "b", "s", "r"


def cell(r, kind):
    if kind == DOUBLE:
        value = r.double()
    elif kind == INT:
        value = r.int()
    elif kind == BYTE:
        value = r.byte()
    elif kind == STRING:
        value = r.string()
    else:
        value = None
    flags = r.byte()
    formula = r.string() if flags & 1 else None
    return value, flags, formula


def cells(r, kinds):
    return [cell(r, kind) for kind in kinds]


def alias_block(r):
    size = r.int()
    if size != -1:
        r.bytes(size)


def figure_base(r):
    cells(r, [DOUBLE] * 5 + [BYTE, BYTE] + [DOUBLE] * 2)
    figure_id = r.int()
    r.take("<4d")
    r.int()  # layer
    for _ in range(r.int()):
        cells(r, [DOUBLE, DOUBLE])
    for _ in range(r.int()):
        cells(r, [DOUBLE] * 4 + [BYTE, BYTE])
        r.byte()
        r.string()
    for _ in range(r.int()):
        cells(r, [DOUBLE, DOUBLE])
    r.take("<iii")  # lock, misc, resize
    r.byte()
    cell(r, BYTE)
    r.take("<i")
    r.byte()
    r.byte()
    r.take("<iii")  # shadow pattern, line style and width
    r.byte()  # line colour
    r.take("<iii")  # arrows
    r.take("<ii")  # double-click action and page
    r.string()
    r.string()
    flags = r.int()
    if flags:
        r.int()
        for _ in range(3):
            r.string()
        r.int()
        alias_block(r)
        alias_block(r)
    for _ in range(r.int()):
        cells(r, [DOUBLE, STRING, STRING, BYTE, BYTE])
    if r.byte() == 0:
        cells(r, [DOUBLE] * 4)
        r.take("<ii")
    r.take("<II")
    return figure_id


def text_block(r):
    cells(r, [DOUBLE] * 7)
    cells(r, [BYTE] + [DOUBLE] * 4 + [BYTE])
    r.take("<3d")
    cell(r, STRING)
    for _ in range(r.int()):
        r.int()
        cells(r, [INT, BYTE, BYTE, BYTE, BYTE, INT])
    for _ in range(r.int()):
        r.int()
        cells(r, [DOUBLE] * 3 + [BYTE] + [DOUBLE] * 2 + [INT])
    r.take("<4d")


ROW_CELLS = {1: 0, 4: 4, 5: 2}


def geometry(r):
    figure_base(r)
    for _ in range(r.int()):
        cells(r, [BYTE, BYTE])
        for _ in range(r.int()):
            kind, code = r.take("<ii")
            cells(r, [DOUBLE, DOUBLE])
            if code == 2:
                count = {1: 0, 2: 2, 3: 4}[kind]
            else:
                count = ROW_CELLS[code]
            cells(r, [DOUBLE] * count)
    cell(r, BYTE)
    text_block(r)


def figure(r, code, counts):
    counts[code] = counts.get(code, 0) + 1
    if code == 1:
        group(r, counts)
    elif code == 2:
        geometry(r)
    elif code == 4:
        figure_base(r)
        r.int()
    elif code == 5:
        geometry(r)
        if r.byte():
            r.bytes(3)
    elif code == 6:
        figure_base(r)
        r.bytes(r.dword())
    elif code == 3:
        figure_base(r)
        size = r.int()
        if size != -1:
            r.bytes(size)
        r.take("<II")
    elif code == 7:
        figure_base(r)
        r.bytes(24)
        r.bytes(r.int())
    else:
        raise ValueError("figure type %d" % code)


def group(r, counts):
    for _ in range(r.int()):
        figure(r, r.int(), counts)
    figure_base(r)


def main(path):
    with open(path, "rb") as stream:
        r = Reader(stream.read())
    out = []
    fmt, flags, reserved = r.take("<iii")
    magic = r.bytes(8)
    out.append("format=%d" % fmt)
    out.append("flags=%d" % flags)
    out.append("magic=%s" % magic.rstrip(b"\0").decode("ascii"))
    pages = r.int()
    out.append("pages=%d" % pages)
    counts = {}
    for i in range(pages):
        page_id = r.int()
        name = r.string()
        counter = r.int()
        out.append("page%d=%d,%s,%d" % (i, page_id, name, counter))
        group(r, counts)
    for code in sorted(counts):
        out.append("figures%d=%d" % (code, counts[code]))
    out.append("units=%d" % r.int())
    out.append("pagesetup=%.5f" % r.double())
    out.append("pageoffset=%g" % r.double())
    out.append("grid=%s" % ",".join("%g" % v for v in r.take("<4d")))
    out.append("gridoptions=%s" % ",".join(str(v) for v in r.take("<4i")))
    out.append("snap=%s" % ",".join(str(v) for v in r.take("<8B")))
    out.append("glue=%s" % ",".join(str(v) for v in r.take("<6B")))
    out.append("showgrid=%d" % r.byte())
    out.append("pagebreaks=%d" % r.byte())
    fonts = []
    for _ in range(r.int()):
        font_id = r.word()
        name = r.string()
        charset = r.byte()
        fonts.append("%d:%s:%d" % (font_id, name, charset))
    out.append("fonts=%s" % ";".join(fonts))
    out.append("orientation=%d" % r.int())
    out.append("shadow=%g,%g" % r.take("<2d"))
    out.append("scale=%s:%s" % (r.string(), r.string()))
    out.append("scalefactor=%g" % r.double())
    out.append("tolerance=%g" % r.double())
    out.append("author=%s" % r.string())
    out.append("preset=%d" % r.int())
    out.append("papersize=%d" % r.int())
    props = [r.string() for _ in range(4)]
    out.append("title=%s" % props[3])
    out.append("paperfamily=%d" % r.int())
    out.append("scalemode=%d" % r.int())
    out.append("page=%g,%g" % r.take("<2d"))
    out.append("layer=%d" % r.int())
    layers = []
    for _ in range(9):
        visible, lock = r.take("<BB")
        name = r.string()
        use_color = r.byte()
        r.dword()
        layers.append("%s/%d/%d" % (name, visible, lock))
    out.append("layers=%s" % ",".join(layers))
    colors = r.take("<256I")
    out.append("color5=%06x" % colors[5])
    r.byte()
    cell(r, BYTE)
    r.take("<i")
    r.take("<BB")
    r.take("<iii")
    r.byte()
    r.take("<iii")
    cells(r, [INT, BYTE, BYTE, BYTE, BYTE, INT])
    guides, points = r.take("<BB")
    out.append("guides=%d,%d" % (guides, points))
    out.append("undo=%d" % r.int())
    cells(r, [DOUBLE] * 3 + [BYTE] + [DOUBLE] * 2 + [INT])
    cells(r, [BYTE] + [DOUBLE] * 4 + [BYTE])
    blocks = []
    while r.left() >= 8:
        size, tag = r.take("<Ii")
        r.bytes(size)
        blocks.append("%d:%d" % (tag, size))
    out.append("blocks=%s" % ",".join(blocks))
    out.append("left=%d" % r.left())
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
