#!/usr/bin/env python3
"""Writes the DXF files of the entity conversion tests into the folder given, one file per case.

Written from the file layout's own tables (which group codes each entity type carries, in the
layout with handles and subclass markers that drawing programs write), independently of the
program's code: every entity carries a handle, 100 AcDbEntity, its layer and its type's subclass
markers where drawing programs put them, and block definitions carry their full header and tail.
Only the values that a case is about vary.

usage: write_conversion_dxf.py FOLDER
"""
import os
import sys


class Writer:
    """Group-code and value pairs, one line each, with fresh handles."""

    def __init__(self):
        self.lines = []
        self.next_handle = 0x100

    def pair(self, code, value):
        self.lines.append(str(code))
        self.lines.append(value if isinstance(value, str) else number(value))

    def pairs(self, items):
        for code, value in items:
            self.pair(code, value)

    def handle(self):
        self.next_handle += 1
        return "%X" % self.next_handle

    def entity(self, kind, markers, items, common=()):
        """An entity: its type, handle, AcDbEntity, layer 0, the common items given, then the
        items, each subclass marker (or list of markers) standing before the item index it is keyed
        to."""
        self.pairs([(0, kind), (5, self.handle()), (100, "AcDbEntity"), (8, "0")])
        self.pairs(common)
        for index in range(len(items) + 1):
            marker = markers.get(index, ())
            for name in [marker] if isinstance(marker, str) else marker:
                self.pair(100, name)
            if index < len(items):
                self.pair(*items[index])

    def text(self):
        return "\n".join(self.lines) + "\n"


def number(value):
    if isinstance(value, int):
        return str(value)
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def point(code, x, y, z=0):
    return [(code, x), (code + 10, y), (code + 20, z)]


NORMAL = point(210, 0, 0, 1)


# One function per entity type: the items that drawing programs write, in their order.

def line(w, start, end, color=None, common=()):
    if color is not None:
        common = [(62, color)] + list(common)
    w.entity("LINE", {0: "AcDbLine"}, point(10, *start) + point(11, *end), common)


def arc(w, centre, radius, start, end):
    w.entity("ARC", {0: "AcDbCircle", 4: "AcDbArc"},
             point(10, *centre) + [(40, radius)] + [(50, start), (51, end)])


def circle(w, centre, radius, common=()):
    w.entity("CIRCLE", {0: "AcDbCircle"}, point(10, *centre) + [(40, radius)], common)


def lwpolyline(w, flags, vertices, count=None):
    items = [(90, len(vertices) if count is None else count), (70, flags), (43, 0)]
    for x, y, bulge in vertices:
        items += [(10, x), (20, y)]
        if bulge:
            items.append((42, bulge))
    w.entity("LWPOLYLINE", {0: "AcDbPolyline"}, items)


def polyline(w, flags, vertices):
    w.entity("POLYLINE", {0: "AcDb2dPolyline"}, [(66, 1)] + point(10, 0, 0) + [(70, flags)])
    for x, y in vertices:
        w.entity("VERTEX", {0: ["AcDbVertex", "AcDb2dVertex"]}, point(10, x, y) + [(70, 0)])
    w.entity("SEQEND", {}, [])


def corners(w, kind, marker, points):
    items = []
    for index, (x, y) in enumerate(points):
        items += point(10 + index, x, y)
    w.entity(kind, {0: marker}, items)


def face(w, points):
    """A 3DFACE of the points given (three leave the fourth out)."""
    items = []
    for index, (x, y) in enumerate(points):
        items += point(10 + index, x, y)
    w.entity("3DFACE", {0: "AcDbFace"}, items)


def point_entity(w, at):
    w.entity("POINT", {0: "AcDbPoint"}, point(10, *at))


def ellipse(w, centre, major, ratio, start, end):
    w.entity("ELLIPSE", {0: "AcDbEllipse"},
             point(10, *centre) + point(11, *major) + NORMAL +
             [(40, ratio), (41, start), (42, end)])


def hatch(w, name, solid, count, square):
    items = point(10, 0, 0) + NORMAL + [(2, name), (70, solid), (71, 0), (91, 1), (92, 2),
                                        (72, 0), (73, 1), (93, count)]
    for x, y in square:
        items += [(10, x), (20, y)]
    items += [(97, 0), (75, 0), (76, 1), (98, 0)]
    w.entity("HATCH", {0: "AcDbHatch"}, items)


def mline(w, flags, vertices):
    items = [(2, "STANDARD"), (340, w.handle()), (40, 1), (70, 0), (71, flags),
             (72, len(vertices)), (73, 2)] + point(10, *vertices[0]) + NORMAL
    for x, y in vertices:
        items += point(11, x, y) + point(12, 1, 0) + point(13, 0, 1)
        items += [(74, 2), (41, 0), (41, 0), (75, 0), (74, 2), (41, 1), (41, 0), (75, 0)]
    w.entity("MLINE", {0: "AcDbMline"}, items)


def spline(w, control, fit, control_count=None, fit_count=None):
    items = NORMAL + [(70, 8), (71, 2), (72, 0),
                      (73, len(control) if control_count is None else control_count),
                      (74, len(fit) if fit_count is None else fit_count),
                      (42, 1e-10), (43, 1e-10), (44, 1e-10)]
    for x, y in control:
        items += point(10, x, y)
    for x, y in fit:
        items += point(11, x, y)
    w.entity("SPLINE", {0: "AcDbSpline"}, items)


def text(w, value, more=(), position=(10, 20), align=(30, 40), height=2.5):
    """A TEXT: the first marker before its items, the second before the vertical justification,
    where drawing programs write it."""
    more = dict(more)
    items = point(10, *position) + [(40, height), (1, value), (50, more.pop(50, 0))]
    if 72 in more:
        items.append((72, more.pop(72)))
    items += point(11, *align)
    second = len(items)
    items.append((73, more.pop(73, 0)))
    w.entity("TEXT", {0: "AcDbText", second: "AcDbText"}, items, list(more.items()))


def mtext(w, value, more=(), additional=()):
    more = dict(more)
    items = point(10, 10, 20) + [(40, 2.5), (41, 0), (71, more.pop(71, 1)), (72, 5)]
    items += [(3, part) for part in additional] + [(1, value)]
    items += point(11, 1, 0)
    w.entity("MTEXT", {0: "AcDbMText"}, items, list(more.items()))


def insert(w, name, at, scale=(1, 1), rotation=0):
    w.entity("INSERT", {0: "AcDbBlockReference"},
             [(2, name)] + point(10, *at) + [(41, scale[0]), (42, scale[1]), (43, 1),
                                             (50, rotation)])


def block(w, name, body):
    """A block definition: header, its entities, ENDBLK with its tail."""
    w.pairs([(0, "BLOCK"), (5, w.handle()), (100, "AcDbEntity"), (8, "0"),
             (100, "AcDbBlockBegin"), (2, name), (70, 0)] + point(10, 0, 0) +
            [(3, name), (1, "")])
    body(w)
    w.pairs([(0, "ENDBLK"), (5, w.handle()), (100, "AcDbEntity"), (8, "0"),
             (100, "AcDbBlockEnd")])


def drawing(entities, blocks=()):
    """A file of a BLOCKS section (when blocks are given) and an ENTITIES section."""
    w = Writer()
    if blocks:
        w.pairs([(0, "SECTION"), (2, "BLOCKS")])
        for name, body in blocks:
            block(w, name, body)
        w.pair(0, "ENDSEC")
    w.pairs([(0, "SECTION"), (2, "ENTITIES")])
    entities(w)
    w.pairs([(0, "ENDSEC"), (0, "EOF")])
    return w.text()


SQUARE = [(0, 0), (10, 0), (10, 10), (0, 10)]
MLINE_VERTICES = [(0, 0), (10, 0), (10, 10)]


def line_block(w):
    line(w, (0, 0), (10, 0))


CASES = {
    "lines_colours": lambda w: (line(w, (0, 0), (10, 0), 1), line(w, (10, 0), (10, 10), 1),
                                line(w, (0, 0), (0, 10), 3)),
    "arc_0_90": lambda w: arc(w, (10, 10), 5, 0, 90),
    "arc_270_90": lambda w: arc(w, (10, 10), 5, 270, 90),
    "circle": lambda w: circle(w, (10, 10), 5),
    "lwpolyline_closed": lambda w: lwpolyline(w, 1, [(x, y, 0) for x, y in SQUARE]),
    "lwpolyline_open": lambda w: lwpolyline(w, 0, [(x, y, 0) for x, y in SQUARE]),
    "lwpolyline_short": lambda w: lwpolyline(w, 1, [(0, 0, 0), (10, 0, 0), (10, 10, 0)], 5),
    "lwpolyline_three": lambda w: lwpolyline(w, 1, [(0, 0, 0), (10, 0, 0), (10, 10, 0)]),
    "polyline_three": lambda w: polyline(w, 1, [(0, 0), (10, 0), (10, 10)]),
    "bulge_plus": lambda w: lwpolyline(w, 0, [(0, 297, 1), (2, 297, 0)]),
    "bulge_minus": lambda w: lwpolyline(w, 0, [(0, 297, -1), (2, 297, 0)]),
    "solid": lambda w: corners(w, "SOLID", "AcDbTrace", [(0, 0), (10, 0), (0, 10), (10, 10)]),
    "face_three": lambda w: face(w, [(0, 0), (10, 0), (10, 10)]),
    "point": lambda w: point_entity(w, (10, 10)),
    "ellipse_quarter": lambda w: ellipse(w, (10, 10), (0, 50), 0.5, 0, 6.283185307),
    "hatch_solid": lambda w: hatch(w, "SOLID", 1, 4, SQUARE),
    "hatch_short": lambda w: hatch(w, "SOLID", 1, 9, SQUARE),
    "hatch_ansi31": lambda w: hatch(w, "ANSI31", 0, 0, []),
    "hatch_unknown": lambda w: hatch(w, "STARS", 0, 0, []),
    "mline_open": lambda w: mline(w, 1, MLINE_VERTICES),
    "mline_closed": lambda w: mline(w, 3, MLINE_VERTICES),
    "mline_flags_5": lambda w: mline(w, 5, MLINE_VERTICES),
    "paper_invisible": lambda w: (line(w, (0, 0), (1, 0), common=[(67, 1)]),
                                  circle(w, (0, 0), 1, common=[(60, 1)])),
    "spline_3_2": lambda w: spline(w, [(0, 0), (10, 20), (20, 0)], [(0, 0), (20, 0)]),
    "spline_short": lambda w: spline(w, [(1, 1)], [], 3, 9),
    "text_centre": lambda w: text(w, "A", {72: 1, 73: 0}),
    "text_left": lambda w: text(w, "A", {72: 0, 73: 0}),
    "text_top_right": lambda w: text(w, "A", {72: 2, 73: 3}),
    "text_middle": lambda w: text(w, "A", {72: 4, 73: 1}),
    "text_unicode": lambda w: text(w, "A\\U+00E4B"),
    "text_unicode_cut": lambda w: text(w, "A\\U+0"),
    "text_rotated": lambda w: text(w, "A", {50: 30}),
    "mtext_paragraphs": lambda w: mtext(w, "one\\Ptwo", {71: 5}),
    "mtext_additional": lambda w: mtext(w, "C", {71: 1}, ["A", "B"]),
    "text_heights": lambda w: (text(w, "A"), text(w, "B", height=1e300)),
    "texts_not_drawn": lambda w: (text(w, ""), text(w, "A", {67: 1}),
                                  mtext(w, "A", {60: 1})),
}

# Files with blocks: (entities, blocks).
BLOCK_CASES = {
    "block_not_drawn": (lambda w: line(w, (0, 0), (1, 0)),
                        [("B1", lambda w: (line(w, (0, 0), (1, 0)),
                                           corners(w, "SOLID", "AcDbTrace",
                                                   [(0, 0), (1, 0), (0, 0), (0, 0)])))]),
    "insert_turned": (lambda w: insert(w, "B1", (100, 100), (2, 2), 90),
                      [("B1", line_block)]),
    "insert_each": (lambda w: (insert(w, "B1", (100, 100)), insert(w, "B1", (0, 0)),
                               insert(w, "NONE", (0, 0))),
                    [("B1", line_block)]),
    "insert_text": (lambda w: insert(w, "T", (100, 100), (2, 3), 90),
                    [("T", lambda w: text(w, "door", position=(1, 2), align=(1, 2),
                                          height=0.3528))]),
    "insert_nested": (lambda w: insert(w, "B2", (0, 0)),
                      [("B1", lambda w: line(w, (0, 0), (10, 0))),
                       ("B2", lambda w: insert(w, "B1", (0, 0)))]),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {name: drawing(body) for name, body in CASES.items()}
    files.update({name: drawing(entities, blocks)
                  for name, (entities, blocks) in BLOCK_CASES.items()})
    for name, content in files.items():
        with open(os.path.join(folder, name + ".dxf"), "w", newline="\n") as out:
            out.write(content)


if __name__ == "__main__":
    main()
