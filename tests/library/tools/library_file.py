#!/usr/bin/env python3
"""An independent reader and writer of the library file (format 37), written from its layout
with nothing but struct: the format, the name and four further texts, the item count, each
item's name, prompt, figure type and figure record, the icon strip as a packed DIB block, and
the font table.

  library_file.py read PATH          prints what the file holds as key=value lines
  library_file.py write SOURCE PATH  writes the library of SOURCE again from its parts, the
                                     items in the order given by ORDER (default 0,1,2,...)
                                     and the name NAME when given
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "document", "tools"))
import read_flat_file  # noqa: E402  (the figure records' walker)


def parse(data):
    r = read_flat_file.Reader(data)
    library = {"format": r.int(), "name": r.string(), "headers": [r.string() for _ in range(4)]}
    count = r.int()
    if count < 0:
        count = -count
        r.int()
    items = []
    for _ in range(count):
        name = r.string()
        prompt = r.string()
        code = r.int()
        start = r.pos
        read_flat_file.figure(r, code, {})
        items.append((name, prompt, code, data[start:r.pos]))
    library["items"] = items
    library["strip"] = None
    if count:
        size = r.int()
        if size != -1:
            library["strip"] = r.bytes(size)
    fonts = []
    for _ in range(r.int()):
        font_id = r.word()
        fonts.append((font_id, r.string(), r.byte()))
    library["fonts"] = fonts
    library["left"] = r.left()
    return library


def text(value):
    data = value.encode("latin-1")
    return struct.pack("<i", len(data)) + data


def build(library):
    out = struct.pack("<i", library["format"]) + text(library["name"])
    out += b"".join(text(h) for h in library["headers"])
    out += struct.pack("<i", len(library["items"]))
    for name, prompt, code, record in library["items"]:
        out += text(name) + text(prompt) + struct.pack("<i", code) + record
    if library["items"]:
        strip = library["strip"]
        out += struct.pack("<i", -1) if strip is None else struct.pack("<i", len(strip)) + strip
    out += struct.pack("<i", len(library["fonts"]))
    for font_id, face, charset in library["fonts"]:
        out += struct.pack("<H", font_id) + text(face) + struct.pack("<B", charset)
    return out


def main(argv):
    if argv[1] == "read":
        with open(argv[2], "rb") as stream:
            library = parse(stream.read())
        out = ["format=%d" % library["format"], "name=%s" % library["name"],
               "headers=%s" % "|".join(library["headers"]),
               "items=%d" % len(library["items"])]
        for i, (name, prompt, code, _) in enumerate(library["items"]):
            out.append("item%d=%s|%s|%d" % (i, name, prompt, code))
        strip = library["strip"]
        if strip is not None:
            size, width, height, planes, bits = struct.unpack_from("<IiiHH", strip, 0)
            out.append("strip=%dx%d,%d bits" % (width, abs(height), bits))
        out.append("fonts=%s" % ",".join("%d:%s:%d" % f for f in library["fonts"]))
        out.append("left=%d" % library["left"])
        print("\n".join(out))
    elif argv[1] == "write":
        with open(argv[2], "rb") as stream:
            library = parse(stream.read())
        order = os.environ.get("ORDER")
        if order:
            library["items"] = [library["items"][int(i)] for i in order.split(",")]
        if os.environ.get("NAME"):
            library["name"] = os.environ["NAME"]
        with open(argv[3], "wb") as stream:
            stream.write(build(library))
    else:
        raise SystemExit("read PATH | write SOURCE PATH")


if __name__ == "__main__":
    main(sys.argv)
