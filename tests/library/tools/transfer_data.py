#!/usr/bin/env python3
"""An independent writer of the library bar's drag data ("Schemograph Library Object"), written
from its layout with nothing but struct: flags 0; a group (format 37, compound form) holding the
item's figure; the font table; 1; the library object record (name, prompt, picture size and a
packed DIB of the 29 x 29 icon).

The item is fixed: an empty group figure 120 x 60 with its pin at its centre, named "Valve"
with the prompt "Opens the line", an icon of one colour 0x336699, and the fonts Arial (id 0,
charset 0) and Symbol (id 2, charset 2).

  transfer_data.py write PATH       writes the drag data
  transfer_data.py bmp DATA PATH    writes the record's packed DIB of DATA as a BMP file
"""

import struct
import sys

PLAIN = 4        # cell kind: a plain value
REFERENCED = 0x10  # cell kind mark: other cells refer to it (Width and Height)
GROUP = 1        # figure type code of a group


def fw_string(text):
    """The framework archive's string: a one-byte length below 255, else 0xFF and a WORD."""
    data = text.encode("latin-1")
    if len(data) < 255:
        return struct.pack("<B", len(data)) + data
    if len(data) < 0xFFFE:
        return struct.pack("<BH", 0xFF, len(data)) + data
    return struct.pack("<BHI", 0xFF, 0xFFFF, len(data)) + data


def double_cell(value, kind=PLAIN):
    return struct.pack("<dB", value, kind)


def byte_cell(value, kind=PLAIN):
    return struct.pack("<BB", value, kind)


def figure_base(width=0.0, height=0.0, pin_x=0.0, pin_y=0.0, name="", master="", action=1):
    """The figure base record in compound form, with a new figure's defaults."""
    out = double_cell(width, PLAIN | REFERENCED) + double_cell(height, PLAIN | REFERENCED)
    out += double_cell(0.0) + double_cell(0.0) + double_cell(0.0)   # OriginX, OriginY, Angle
    out += byte_cell(0) + byte_cell(0)                              # FlipX, FlipY
    out += double_cell(pin_x) + double_cell(pin_y)                  # LocPinX, LocPinY
    out += struct.pack("<i", 0)                                     # ObjID
    out += struct.pack("<4d", 0.0, 0.0, 0.0, 0.0)                   # bounding box
    out += struct.pack("<i", -1)                                    # layer: none
    out += struct.pack("<iii", 0, 0, 0)     # connection points, controls, user cells
    out += struct.pack("<iii", 0, 7, 2)     # LockFlags, MiscFlags, ResizeBehaviour
    out += struct.pack("<B", 0)             # FillBackgnd
    out += byte_cell(15)                    # FillForegnd
    out += struct.pack("<i", 1)             # FillPattern
    out += struct.pack("<BB", 15, 0)        # ShadowBackgnd, ShadowForegnd
    out += struct.pack("<i", 0)             # ShadowPattern
    out += struct.pack("<ii", 1, 1)         # LineStyle, LineWidth
    out += struct.pack("<B", 0)             # LineColor
    out += struct.pack("<iii", 0, 0, 2)     # BeginArrow, EndArrow, ArrowSize
    out += struct.pack("<ii", action, -1)   # double-click action, page: none
    out += fw_string(name) + fw_string(master)
    out += struct.pack("<i", 0)             # no hyperlink
    out += struct.pack("<i", 0)             # no actions
    out += struct.pack("<i", 1)             # 2-D, an int32 in the compound form
    out += struct.pack("<Ii", 0xFFFFFFFF, 0)  # the two figure words of a new figure
    return out


def group(members, **base):
    """A group record: its members, then its figure base; a group opens in its own window on a
    double click (action 3)."""
    base.setdefault("action", 3)
    out = struct.pack("<i", len(members))
    for code, record in members:
        out += struct.pack("<i", code) + record
    return out + figure_base(**base)


def font_table(fonts):
    out = struct.pack("<i", len(fonts))
    for font_id, name, charset in fonts:
        data = name.encode("latin-1")
        out += struct.pack("<Hi", font_id, len(data)) + data + struct.pack("<B", charset)
    return out


def icon_dib(color, side=29):
    """A packed DIB of 32 bits a pixel, bottom-up rows, no colour table."""
    header = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 32, 0, side * side * 4, 0, 0, 0, 0)
    pixel = struct.pack("<I", color)
    return header + pixel * (side * side)


def library_object(name, prompt, dib):
    return fw_string(name) + fw_string(prompt) + struct.pack("<I", len(dib)) + dib


def transfer_data():
    item = group([], width=120.0, height=60.0, pin_x=60.0, pin_y=30.0)
    out = struct.pack("<i", 0)                     # flags: no OLE object, no position
    out += group([(GROUP, item)])                  # the group holding the item's figure
    out += font_table([(0, "Arial", 0), (2, "Symbol", 2)])
    out += struct.pack("<i", 1)                    # a library object record follows
    out += library_object("Valve", "Opens the line", icon_dib(0x336699))
    return out


def record_dib(data):
    """The packed DIB at the end of the data written by transfer_data."""
    size, = struct.unpack_from("<I", data, len(data) - 29 * 29 * 4 - 40 - 4)
    return data[len(data) - size:]


def main(args):
    if len(args) == 2 and args[0] == "write":
        with open(args[1], "wb") as out:
            out.write(transfer_data())
        return 0
    if len(args) == 3 and args[0] == "bmp":
        with open(args[1], "rb") as stream:
            dib = record_dib(stream.read())
        header = struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, 14 + 40)
        with open(args[2], "wb") as out:
            out.write(header + dib)
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
