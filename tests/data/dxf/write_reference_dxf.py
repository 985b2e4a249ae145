#!/usr/bin/env python3
"""Writes the DXF file that the page export must produce for a page described in JSON.

Written from the file layout's description (fixed header variables and values, classes, tables,
blocks, objects) and from the entity rules (figure walk, HATCH, LINE and TEXT layouts, colour
matching), independently of the program's code. The JSON gives what the page holds:

  {"scale": drawing scale factor, "pageWidth", "pageHeight": page size in 0.1 mm,
   "min": [x, y], "max": [x, y]: the exported figures' bounding box in 0.1 mm,
   "fonts": [[font id, face name], ...] in font-id order,
   "colors": 256 [r, g, b] of the drawing's colour table,
   "root": a figure}
  figure: {"type": "group", "children": [figure, ...]}
       or {"type": "geometry" | "connector" | "other", "lineStyle", "lineColor", "fillPattern",
           "fillColor": colour indices of the drawing,
           "sections": [{"visible", "filled", "rows": [{"kind": 0 start, 1 line, 2 curve,
                         "end": [x, y] page point, "points": [[x, y], ...] flattened page points}]}],
           "text": [["color", index] | ["font", id, size] | ["text", x, y, string, angle], ...]}

Usage: write_reference_dxf.py page.json out.dxf
"""

import json
import struct
import sys

ACI_PALETTE = [
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF,
    0x848284, 0xC6C3C6, 0xFF0000, 0xFF7D7B, 0xA50000, 0xA55152, 0x7B0000, 0x7B3C39,
    0x4A0000, 0x4A2421, 0x210000, 0x211010, 0xFF3C00, 0xFF9E7B, 0xA52800, 0xA56552,
    0x7B1C00, 0x7B4D39, 0x4A1000, 0x4A2C21, 0x210800, 0x211410, 0xFF7D00, 0xFFBE7B,
    0xA55100, 0xA57D52, 0x7B3C00, 0x7B5D39, 0x4A2400, 0x4A3821, 0x211000, 0x211C10,
    0xFFBE00, 0xFFDF7B, 0xA57D00, 0xA59252, 0x7B5D00, 0x7B6D39, 0x4A3800, 0x4A4121,
    0x211C00, 0x212010, 0xFFFF00, 0xFFFF7B, 0xA5A600, 0xA5A652, 0x7B7D00, 0x7B7D39,
    0x4A4D00, 0x4A4D21, 0x212400, 0x212410, 0xBDFF00, 0xDEFF7B, 0x7BA600, 0x94A652,
    0x5A7D00, 0x7B7D39, 0x394D00, 0x424D21, 0x182400, 0x212410, 0x7BFF00, 0xBDFF7B,
    0x52A600, 0x7BA652, 0x397D00, 0x6B7D39, 0x214D00, 0x394D21, 0x102400, 0x182410,
    0x39FF00, 0x9CFF7B, 0x29A600, 0x63A652, 0x187D00, 0x5A7D39, 0x104D00, 0x294D21,
    0x082400, 0x102410, 0x00FF00, 0x7BFF7B, 0x00A600, 0x52A652, 0x007D00, 0x4A7D39,
    0x004D00, 0x214D21, 0x002400, 0x102410, 0x00FF39, 0x7BFF9C, 0x00A629, 0x52A663,
    0x007D18, 0x397D39, 0x004D10, 0x214D29, 0x002408, 0x102410, 0x00FF7B, 0x7BFFBD,
    0x00A652, 0x52A67B, 0x007D39, 0x397D4A, 0x004D21, 0x214D39, 0x002410, 0x102418,
    0x00FFBD, 0x7BFFDE, 0x00A67B, 0x52A694, 0x007D5A, 0x397D5A, 0x004D39, 0x214D42,
    0x002418, 0x102421, 0x00FFFF, 0x7BFFFF, 0x00A6A5, 0x52A6A5, 0x007D7B, 0x397D6B,
    0x004D4A, 0x214D4A, 0x002421, 0x102421, 0x00BEFF, 0x7BDFFF, 0x007DA5, 0x5292A5,
    0x005D7B, 0x397D7B, 0x00384A, 0x21414A, 0x001821, 0x102021, 0x007DFF, 0x7BBEFF,
    0x0051A5, 0x527DA5, 0x003C7B, 0x396D7B, 0x00244A, 0x21384A, 0x001021, 0x101C21,
    0x003CFF, 0x7B9EFF, 0x0028A5, 0x5265A5, 0x001C7B, 0x395D7B, 0x00104A, 0x212C4A,
    0x000821, 0x101421, 0x0000FF, 0x7B7DFF, 0x0000A5, 0x5251A5, 0x00007B, 0x394D7B,
    0x00004A, 0x21244A, 0x000021, 0x101021, 0x3900FF, 0x9C7DFF, 0x2900A5, 0x6351A5,
    0x18007B, 0x393C7B, 0x10004A, 0x29244A, 0x080021, 0x101021, 0x7B00FF, 0xBD7DFF,
    0x5200A5, 0x7B51A5, 0x39007B, 0x4A3C7B, 0x21004A, 0x39244A, 0x100021, 0x181021,
    0xBD00FF, 0xDE7DFF, 0x7B00A5, 0x9451A5, 0x5A007B, 0x5A3C7B, 0x39004A, 0x42244A,
    0x180021, 0x211021, 0xFF00FF, 0xFF7DFF, 0xA600A5, 0xA551A5, 0x7B007B, 0x6B3C7B,
    0x4A004A, 0x4A244A, 0x210021, 0x211021, 0xFF00BD, 0xFF7DDE, 0xA6007B, 0xA55194,
    0x7B005A, 0x7B3C6B, 0x4A0039, 0x4A2442, 0x210018, 0x211021, 0xFF007B, 0xFF7DBD,
    0xA60052, 0xA5517B, 0x7B0039, 0x7B3C5A, 0x4A0021, 0x4A2439, 0x210010, 0x211018,
    0xFF0039, 0xFF7D9C, 0xA60029, 0xA55163, 0x7B0018, 0x7B3C4A, 0x4A0010, 0x4A2429,
    0x210008, 0x211010, 0x000000, 0x292C29, 0x5A595A, 0x8C8A8C, 0xB5B6B5, 0xB5B2B5,]

KNOWN_VARIABLES = {
    "70": "$ACADMAINTVER $ANGDIR $ATTDIA $ATTMODE $ATTREQ $AUNITS $AUPREC $BLIPMODE $CMLJUST "
          "$COORDS $DELOBJ $DIMALT $DIMALTD $DIMALTTD $DIMALTTZ $DIMALTU $DIMALTZ $DIMASO $DIMAUNIT "
          "$DIMCLRD $DIMCLRE $DIMCLRT $DIMDEC $DIMFIT $DIMJUST $DIMLIM $DIMSAH $DIMSD1 $DIMSD2 "
          "$DIMSE1 $DIMSE2 $DIMSHO $DIMSOXD $DIMTAD $DIMTDEC $DIMTIH $DIMTIX $DIMTOFL $DIMTOH $DIMTOL "
          "$DIMTOLJ $DIMTZIN $DIMUNIT $DIMUPT $DIMZIN $DISPSILH $DRAGMODE $FILLMODE $HANDLING "
          "$LIMCHECK $LUNITS $LUPREC $MAXACTVP $MEASUREMENT $MIRRTEXT $ORTHOMODE $OSMODE $PDMODE "
          "$PICKSTYLE $PLIMCHECK $PLINEGEN $PROXYGRAPHICS $PSLTSCALE $QTEXTMODE $REGENMODE $SHADEDGE "
          "$SHADEDIF $SKPOLY $SPLFRAME $SPLINESEGS $SPLINETYPE $SURFTAB1 $SURFTAB2 $SURFTYPE $SURFU "
          "$SURFV $TILEMODE $TREEDEPTH $UNITMODE $USERI1 $USERI2 $USERI3 $USERI4 $USERI5 $USRTIMER "
          "$VISRETAIN $WORLDVIEW",
    "40": "$CELTSCALE $CHAMFERA $CHAMFERB $CHAMFERC $CHAMFERD $CMLSCALE $DIMALTF $DIMASZ $DIMCEN "
          "$DIMDLE $DIMDLI $DIMEXE $DIMEXO $DIMGAP $DIMLFAC $DIMRND $DIMSCALE $DIMTFAC $DIMTM $DIMTP "
          "$DIMTSZ $DIMTVP $DIMTXT $ELEVATION $FILLETRAD $LTSCALE $PDSIZE $PELEVATION $PLINEWID "
          "$SKETCHINC $TDCREATE $TDINDWG $TDUPDATE $TDUSRTIMER $TEXTSIZE $THICKNESS $TRACEWID "
          "$USERR1 $USERR2 $USERR3 $USERR4 $USERR5",
    "1": "$ACADVER $DIMAPOST $DIMBLK $DIMBLK1 $DIMBLK2 $DIMPOST $MENU",
    "2": "$CMLSTYLE $DIMSTYLE $PUCSNAME $UCSNAME",
    "3": "$DWGCODEPAGE",
    "5": "$HANDSEED",
    "6": "$CELTYPE",
    "7": "$DIMTXSTY $TEXTSTYLE",
    "8": "$CLAYER",
    "50": "$ANGBASE",
    "62": "$CECOLOR",
    "xyz": "$EXTMAX $EXTMIN $INSBASE $PEXTMAX $PEXTMIN $PINSBASE $PUCSORG $PUCSXDIR $PUCSYDIR "
           "$UCSORG $UCSXDIR $UCSYDIR",
    "xy": "$LIMMAX $LIMMIN $PLIMMAX $PLIMMIN",
}

# The writer's values: (code, value) groups per variable.
FIXED_VALUES = {}


def fixed(names, *groups):
    for name in names.split():
        assert name not in FIXED_VALUES, name
        FIXED_VALUES[name] = list(groups)


fixed("$ACADMAINTVER $ATTDIA $ATTMODE $ATTREQ $AUNITS $AUPREC $BLIPMODE $DIMALT $DIMALTTZ $DIMALTZ "
      "$DIMASO $DIMAUNIT $DIMCLRD $DIMCLRE $DIMCLRT $DIMJUST $DIMLIM $DIMSAH $DIMSD1 $DIMSD2 $DIMSE1 "
      "$DIMSE2 $DIMSHO $DIMSOXD $DIMTIH $DIMTIX $DIMTOH $DIMTOL $DIMUPT $DISPSILH $DRAGMODE "
      "$LIMCHECK $ORTHOMODE $PDMODE $PLIMCHECK $PLINEGEN $QTEXTMODE $SKPOLY $SPLFRAME $UNITMODE "
      "$USERI1 $USERI2 $USERI3 $USERI4 $USERI5", ("70", "0"))
fixed("$ANGDIR $CMLJUST $COORDS $DELOBJ $DIMALTU $DIMTAD $DIMTOFL $DIMTOLJ $DIMTZIN $DIMZIN $FILLMODE "
      "$MEASUREMENT $MIRRTEXT $PICKSTYLE $PROXYGRAPHICS $PSLTSCALE $REGENMODE $TILEMODE $USRTIMER "
      "$VISRETAIN $WORLDVIEW", ("70", "1"))
fixed("$DIMALTTD $DIMDEC $DIMTDEC $DIMUNIT $LUNITS", ("70", "2"))
fixed("$DIMALTD $DIMFIT $SHADEDGE", ("70", "3"))
fixed("$LUPREC", ("70", "4"))
fixed("$SPLINETYPE $SURFTAB1 $SURFTAB2 $SURFTYPE $SURFU $SURFV", ("70", "6"))
fixed("$SPLINESEGS", ("70", "8"))
for name, value in zip("$OSMODE $MAXACTVP $SHADEDIF $TREEDEPTH $HANDLING".split(),
                       ["37", "64", "70", "3020", "-16383"]):
    fixed(name, ("70", value))
fixed("$CHAMFERD $DIMDLE $DIMRND $DIMTM $DIMTP $DIMTSZ $DIMTVP $ELEVATION $PDSIZE $PELEVATION "
      "$PLINEWID $THICKNESS $USERR1 $USERR2 $USERR3 $USERR4 $USERR5", ("40", "0.0"))
fixed("$CHAMFERA $CHAMFERB", ("40", "0.5"))
fixed("$DIMEXO $DIMGAP", ("40", "0.625"))
fixed("$CELTSCALE $CHAMFERC $CMLSCALE $DIMLFAC $DIMSCALE $DIMTFAC $LTSCALE $SKETCHINC $TRACEWID",
      ("40", "1.0"))
fixed("$DIMASZ $DIMCEN $DIMTXT $TEXTSIZE", ("40", "2.5"))
for name, value in zip("$DIMALTF $DIMEXE $DIMDLI $FILLETRAD".split(),
                       ["0.03937", "1.25", "3.75", "10.0"]):
    fixed(name, ("40", value))
for name, value in zip("$TDCREATE $TDINDWG $TDUPDATE $TDUSRTIMER".split(),
                       ["2452024.705176667", "0.0006788657", "2452024.705850092", "0.0006765509"]):
    fixed(name, ("40", value))
fixed("$ACADVER", ("1", "AC1014"))
fixed("$MENU", ("1", "."))
fixed("$DIMAPOST $DIMBLK $DIMBLK1 $DIMBLK2 $DIMPOST", ("1", ""))
fixed("$CMLSTYLE", ("2", "STANDARD"))
fixed("$DIMSTYLE", ("2", "ISO-25"))
fixed("$PUCSNAME $UCSNAME", ("2", ""))
fixed("$DWGCODEPAGE", ("3", "ANSI_1251"))
fixed("$HANDSEED", ("5", "89"))
fixed("$CELTYPE", ("6", "BYLAYER"))
fixed("$DIMTXSTY $TEXTSTYLE", ("7", "STANDARD"))
fixed("$CLAYER", ("8", "0"))
fixed("$ANGBASE", ("50", "0.0"))
fixed("$CECOLOR", ("62", "256"))
fixed("$INSBASE $PINSBASE $PUCSORG $UCSORG", ("10", "0.0"), ("20", "0.0"), ("30", "0.0"))
fixed("$PUCSXDIR $UCSXDIR", ("10", "1.0"), ("20", "0.0"), ("30", "0.0"))
fixed("$PUCSYDIR $UCSYDIR", ("10", "0.0"), ("20", "1.0"), ("30", "0.0"))

LINE_TYPE_NAMES = ["", "CONTINUOUS", "SCHM_DASH", "SCHM_DASHDOT_L", "SCHM_DASHDOTDOT_L",
                   "SCHM_DASH_SP", "SCHM_DASHDASHDOT", "SCHM_DASH_L", "SCHM_DASH_T",
                   "SCHM_DASHDOTDOT_M", "SCHM_DOT_T", "SCHM_DASH_M", "SCHM_DASHDOT",
                   "SCHM_DASHDOTDOT", "SCHM_DASH_W", "SCHM_DOT", "SCHM_DASHDOT_M"]

LINE_TYPES = {  # style: (total, elements), as multiples of scale * 1.3
    2: (11, [8, -3]), 3: (11, [4, -3, 1, -3]), 4: (9, [4, -1, 1, -1, 1, -1]), 5: (2, [1, -1]),
    6: (12, [4, -1, 4, -1, 1, -1]), 7: (10, [5, -5]), 8: (2.5, [0.5, -2]),
    9: (20, [10, -2, 2, -2, 2, -2]), 10: (1, [0.5, -0.5]), 11: (5, [3, -2]),
    12: (9.5, [5, -2, 0.5, -2]), 13: (9, [5, -1, 0.5, -1, 0.5, -1]), 14: (11, [10, -1]),
    15: (4.5, [0.5, -4]), 16: (14.5, [10, -2, 0.5, -2]),
}


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def nearest_aci(rgb):
    r, g, b = rgb
    best, result = 127, 0
    for i in range(1, 256):
        entry = ACI_PALETTE[i]
        pr, pg, pb = entry >> 16, (entry >> 8) & 0xFF, entry & 0xFF
        d = abs(pr - r) + abs(pg - g) + abs(pb - b)
        m = single(single((r + g + b) / 3) - single((pr + pg + pb) / 3))
        if abs(m) < 0.1 and d < 0.1:
            return i
        if abs(m) < 31 and d < best:
            result, best = i, d
    return result


class Writer:
    def __init__(self, page):
        self.out = []
        self.handle = 256
        self.page = page
        self.styles = [("STANDARD", "txt", -1)]
        for font_id, face in page["fonts"]:
            self.styles.append(("SchematStyle%04d" % font_id, face, font_id))
        self.color_map = [nearest_aci(c) for c in page["colors"]]
        self.flip_sum = (page["max"][1] + page["min"][1]) * 0.1
        # A text before any style was chosen names the STANDARD style: an empty name would
        # name no entry of the style table.
        self.style_name = "STANDARD"
        self.color_index = 0
        self.text_height = 0

    def group(self, code, value):
        code_line = code if code.startswith(" ") else "  " + code
        self.out.append(code_line + "\n" + value + "\n")

    def next_handle(self):
        self.handle += 1
        return "%X" % self.handle

    def groups(self, text):
        """Groups written as 'code value; code value' ('handle' for the next handle)."""
        for item in text.split(";"):
            item = item.strip()
            code, _, value = item.partition(" ")
            if value == "handle":
                value = self.next_handle()
            elif value == "empty":
                value = ""
            self.group(code, value)

    def line_type(self, style):
        return LINE_TYPE_NAMES[style if 1 <= style <= 16 else 1]

    def x(self, value):
        return value * 0.1

    def y(self, value):
        return self.flip_sum - value * 0.1

    # ---- header and classes
    def header(self):
        p = self.page
        min_x, min_y = p["min"][0] * 0.1, p["min"][1] * 0.1
        max_x, max_y = p["max"][0] * 0.1, p["max"][1] * 0.1
        pw, ph = p["pageWidth"] / 10, p["pageHeight"] / 10
        computed = {
            "$EXTMAX": [max_x, max_y, 0.0], "$EXTMIN": [min_x, min_y, 0.0],
            "$PEXTMAX": [pw + 1, ph + 1, 0.0], "$PEXTMIN": [-1.0, -1.0, 0.0],
            "$LIMMAX": [max_x - min_x, max_y - min_y], "$LIMMIN": [0.0, 0.0],
            "$PLIMMAX": [pw, ph], "$PLIMMIN": [0.0, 0.0],
        }
        names = sorted(name for value in KNOWN_VARIABLES.values() for name in value.split())
        self.groups("0 SECTION; 2 HEADER")
        for name in names:
            self.group("9", name)
            if name in computed:
                for code, value in zip(["10", "20", "30"], computed[name]):
                    self.group(code, "%f" % value)
                continue
            for code, value in FIXED_VALUES[name]:
                if name == "$DIMASO":
                    code = "   70"
                elif name == "$ORTHOMODE":
                    code = " 70"
                self.group(code, value)
        self.groups("0 ENDSEC")
        self.groups("0 SECTION; 2 CLASSES")
        for record, name, application, flags in [("LWPOLYLINE", "AcDbPolyline", '"AutoCAD"', "0"),
                                                 ("IMAGE", "AcDbRasterImage", "ISM", "127"),
                                                 ("OLE2FRAME", "AcDbOle2Frame", '""', "0")]:
            self.group("0", "CLASS")
            self.group("1", record)
            self.group("2", name)
            self.group("3", application)
            self.group("90", flags)
            self.group("280", "0")
            self.group("281", "1")
        self.groups("0 ENDSEC")

    # ---- tables
    def tables(self):
        factor = self.page["scale"] * 1.3
        self.groups("0 SECTION; 2 TABLES")
        self.groups("0 TABLE; 2 APPID; 5 handle; 330 handle; 100 AcDbSymbolTable; 70 1; 0 APPID; "
                    "5 handle; 330 handle; 100 AcDbSymbolTableRecord; 100 AcDbRegAppTableRecord; "
                    "2 ACAD; 70 0; 0 ENDTAB")
        self.groups("0 TABLE; 2 BLOCK_RECORD; 5 handle; 330 handle; 100 AcDbSymbolTable; 70 1")
        for name in ["*MODEL_SPACE", "*PAPER_SPACE"]:
            self.groups("0 BLOCK_RECORD; 5 handle; 330 handle; 100 AcDbSymbolTableRecord; "
                        "100 AcDbBlockTableRecord")
            self.group("2", name)
        self.groups("0 ENDTAB")
        self.groups("0 TABLE; 2 DIMSTYLE; 5 handle; 100 AcDbSymbolTable; 70 1; 0 DIMSTYLE; "
                    "105 handle; 100 AcDbSymbolTableRecord; 100 AcDbDimStyleTableRecord; "
                    "2 ISO-25; 70 0; 3 empty; 4 empty; 5 empty; 6 empty; 7 empty; 40 1.0; 41 2.5; "
                    "42 0.625; 43 3.75; 44 1.25; 45 0.0; 46 0.0; 47 0.0; 48 0.0; 140 2.5; 141 2.5; "
                    "142 0.0; 143 0.03937; 144 1.0; 145 0.0; 146 1.0; 147 0.625; 71 0; 72 0; 73 0; "
                    "74 0; 75 0; 76 0; 77 1; 78 8; 170 0; 171 3; 172 1; 173 0; 174 0; 175 0; "
                    "176 0; 177 0")
        self.group(" 178", "0")
        self.groups("270 2; 271 2; 272 2; 273 2; 274 3; 340 handle; 275 0; 280 0; 281 0; 282 0; "
                    "283 0; 284 8; 285 0")
        self.group(" 286", "0")
        self.groups("287 3; 288 0; 0 ENDTAB")
        self.groups("0 TABLE; 2 LAYER; 5 handle; 100 AcDbSymbolTable")
        self.group("70", " 1")
        self.groups("0 LAYER")
        self.group(" 5", self.next_handle())
        self.group(" 100", "AcDbSymbolTableRecord")
        self.groups("100 AcDbLayerTableRecord; 2 0; 70 0; 62 7")
        self.group("   6", "CONTINUOUS")
        self.groups("0 ENDTAB")
        self.groups("0 TABLE")
        self.group(" 2", "LTYPE")
        self.groups("5 handle; 100 AcDbSymbolTable")
        self.group("70", " 1")
        for name, description in [("BYBLOCK", "Solid by layer"), ("BYLAYER", "Solid by block"),
                                  ("CONTINUOUS", "Solid line")]:
            self.groups("0 LTYPE; 5 handle; 100 AcDbSymbolTableRecord; 100 AcDbLinetypeTableRecord")
            self.group("2", name)
            self.group(" 70" if name == "BYLAYER" else "70", "0")
            self.group("3", description)
            self.group("72", "65")
            self.group(" 73" if name == "CONTINUOUS" else "73", "0")
            self.group(" 40" if name == "CONTINUOUS" else "40", "0.0")
        for style in range(2, 17):
            total, elements = LINE_TYPES[style]
            self.groups("0 LTYPE; 5 handle; 100 AcDbSymbolTableRecord; 100 AcDbLinetypeTableRecord")
            self.group("2", self.line_type(style))
            self.group("70", "0")
            self.group("3", "Skemo Graph line style")
            self.group("72", "65")
            self.group("73", "%d" % len(elements))
            self.group(" 40", "%f" % (total * factor))
            for element in elements:
                self.group("49", "%f" % (element * factor))
                self.group("74", "0")
        self.groups("0 ENDTAB")
        self.groups("0 TABLE; 2 STYLE; 5 handle; 100 AcDbSymbolTable")
        self.group("70", " 1")
        for name, face, _ in self.styles:
            self.groups("0 STYLE; 5 handle; 100 AcDbSymbolTableRecord; 100 AcDbTextStyleTableRecord")
            self.group("2", name)
            self.groups("70 0; 40 0.000000; 41 1.000000; 50 0.000000; 71 0; 42 7.000000")
            self.group("3", face)
            self.group("4", "")
        self.groups("0 ENDTAB")
        for name in ["VIEW", "UCS", "VPORT"]:
            self.groups("0 TABLE; 2 %s; 5 handle; 330 handle; 100 AcDbSymbolTable; 70 0; 0 ENDTAB"
                        % name)
        self.groups("0 ENDSEC")

    # ---- blocks, entities, objects
    def blocks_and_objects(self):
        self.groups("0 SECTION; 2 BLOCKS")
        for name, paper in [("*MODEL_SPACE", False), ("*PAPER_SPACE", True)]:
            self.groups("0 BLOCK; 5 handle; 100 AcDbEntity")
            if paper:
                self.groups("67 1")
            self.groups("8 0; 100 AcDbBlockBegin")
            self.group("2", name)
            self.groups("70 0; 10 0.0; 20 0.0; 30 0.0")
            self.group("3", name)
            self.groups("1 empty; 0 ENDBLK; 5 handle; 100 AcDbEntity")
            if paper:
                self.groups("67 1")
            self.groups("8 0; 100 AcDbBlockEnd")
        self.groups("0 ENDSEC")
        self.groups("0 SECTION; 2 ENTITIES")
        if self.page.get("root") is not None:
            self.figure(self.page["root"])
        self.groups("0 ENDSEC")
        self.groups("0 SECTION; 2 OBJECTS")
        self.groups("0 DICTIONARY; 5 C; 100 AcDbDictionary; 3 ACAD_GROUP; 350 D; 3 ACAD_LAYOUT; "
                    "350 E; 3 ACAD_MLINESTYLE; 350 1B")
        for handle in ["D", "E", "1B"]:
            self.groups("0 DICTIONARY; 5 %s; 102 {ACAD_REACTORS; 330 C; 102 }; 100 AcDbDictionary"
                        % handle)
            if handle == "1B":
                self.groups("3 STANDARD; 350 1C")
        self.groups("0 MLINESTYLE; 5 1C; 102 {ACAD_REACTORS; 330 1B; 102 }; 100 AcDbMlineStyle; "
                    "2 STANDARD; 70 0; 3 empty; 62 256; 51 90.0; 52 90.0; 71 2; 49 0.5; 62 256; "
                    "6 BYLAYER; 49 -0.5; 62 256; 6 BYLAYER")
        self.groups("0 ENDSEC")
        self.groups("0 EOF")

    def figure(self, figure):
        if figure["type"] == "group":
            for child in figure["children"]:
                self.figure(child)
            return
        if figure["type"] not in ("geometry", "connector"):
            return
        style = figure["lineStyle"]
        line_color = self.color_map[figure["lineColor"]]
        fill_color = self.color_map[figure["fillColor"]]
        for section in reversed(figure["sections"]):
            if not section["visible"]:
                continue
            if section["filled"] and figure["fillPattern"] != 0:
                self.hatch(section, fill_color)
            if style != 0:
                self.outline(section, line_color, style)
        for op in figure.get("text", []):
            if op[0] == "color":
                self.color_index = self.color_map[op[1]]
            elif op[0] == "font":
                for name, _, font_id in self.styles[1:]:
                    if font_id == op[1]:
                        self.style_name = name
                        break
                self.text_height = int(int(op[2] * 25.4 / 72) * 0.719)
            else:
                self.text(*op[1:])

    def hatch(self, section, color):
        points = [p for row in section["rows"] for p in row["points"]]
        self.groups("0 HATCH; 5 handle; 100 AcDbEntity; 67 0; 8 0; 6 CONTINUOUS")
        self.group("62", "%d" % color)
        self.groups("48 1.0; 60 0; 100 AcDbHatch; 10 0.0; 20 0.0; 30 0.0; 210 0.0; 220 0.0; "
                    "230 1.0; 2 SOLID; 70 1; 71 0; 91 1; 92 2; 72 1")
        self.group(" 73", "0")
        self.group("93", "%d" % len(points))
        for x, y in points:
            self.group("10", "%f" % self.x(x))
            self.group("20", "%f" % self.y(y))
            self.group("42", "0.000000")
        self.groups("97 0; 75 0; 76 1; 98 1; 10 0.0; 20 0.0")

    def outline(self, section, color, style):
        current = (0.0, 0.0)
        for row in section["rows"]:
            end = (self.x(row["end"][0]), self.y(row["end"][1]))
            if row["kind"] == 0:
                current = end
                continue
            if row["kind"] != 1:
                for x, y in row["points"]:
                    point = (self.x(x), self.y(y))
                    self.line(current, point, color, style)
                    current = point
            self.line(current, end, color, style)
            current = end

    def line(self, a, b, color, style):
        self.groups("0 LINE; 5 handle; 100 AcDbEntity; 67 0; 8 0")
        self.group("6", self.line_type(style))
        self.group("62", "%d" % color)
        self.groups("48 1.0; 60 0; 100 AcDbLine; 39 0.000000")
        self.group("10", "%f" % a[0])
        self.group("20", "%f" % a[1])
        self.group("30", "0.000000")
        self.group("11", "%f" % b[0])
        self.group("21", "%f" % b[1])
        self.group("31", "0.000000")

    def text(self, x, y, text, angle):
        handle = self.next_handle()
        px = single(x * 0.1)
        py = single(self.flip_sum - y * 0.1)
        degrees = single(360 - angle * 180 / 3.1415926535) if angle != 0 else 0.0
        self.groups("0 TEXT")
        self.group("5", handle)
        self.groups("100 AcDbEntity; 8 0")
        self.group("62", "%d" % self.color_index)
        self.groups("100 AcDbText")
        self.group("10", "%f" % px)
        self.group("20", "%f" % py)
        self.group("30", "0.000000")
        self.group("40", "%f" % single(self.text_height))
        self.group("1", text[:250])
        if degrees != 0:
            self.group("50", "%f" % degrees)
        self.group("7", self.style_name)
        self.group("100", "AcDbText")


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        page = json.load(source)
    for name in (n for value in KNOWN_VARIABLES.values() for n in value.split()):
        assert name in FIXED_VALUES or name.lstrip("$") in (
            "EXTMAX EXTMIN PEXTMAX PEXTMIN LIMMAX LIMMIN PLIMMAX PLIMMIN".split()), name
    writer = Writer(page)
    writer.header()
    writer.tables()
    writer.blocks_and_objects()
    with open(sys.argv[2], "w", encoding="latin-1", newline="\n") as target:
        target.write("".join(writer.out))


if __name__ == "__main__":
    main()
