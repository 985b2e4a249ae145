#!/usr/bin/env python3
"""Writes DXF drawings with ezdxf into the folder given, one per DXF version, each holding the
table records, blocks and entity kinds that ezdxf writes for that version: drawings of another
program for the DXF reader's tests.

usage: write_ezdxf_drawings.py FOLDER
"""
import math
import os
import sys

import ezdxf
from ezdxf.math import Vec3

VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]


def add_tables(doc):
    doc.layers.add("A-WALL", color=3, linetype="DASHED")
    doc.layers.add("OFF", color=5).off()
    doc.styles.add("NOTES", font="romans.shx")
    if "DASHED2" not in doc.linetypes:
        doc.linetypes.add("DASHED2", pattern=[0.75, 0.5, -0.25], description="__ __")


def add_block(doc):
    block = doc.blocks.new(name="DOOR", base_point=(5, 5))
    block.add_line((0, 0), (10, 0))
    block.add_arc((0, 0), radius=10, start_angle=0, end_angle=90)
    block.add_text("D", dxfattribs={"height": 2.5}).set_placement((1, 1))
    block.add_attdef("TAG", (0, -3), dxfattribs={"height": 2})


def add_entities(doc, version):
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "A-WALL"})
    msp.add_line((100, 0), (100, 50), dxfattribs={"color": 1, "linetype": "DASHED2"})
    msp.add_circle((50, 25), radius=10)
    msp.add_arc((50, 25), radius=20, start_angle=270, end_angle=90)
    msp.add_point((1, 1))
    msp.add_3dface([(0, 0), (10, 0), (10, 10)])
    msp.add_solid([(0, 0), (10, 0), (0, 10), (10, 10)])
    msp.add_trace([(0, 0), (10, 0), (0, 10), (10, 10)])
    msp.add_text("left", dxfattribs={"height": 2.5, "style": "NOTES"}).set_placement(
        (0, 60), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
    msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], close=True)
    msp.add_polyline3d([(0, 0, 0), (10, 0, 1), (10, 10, 2)])
    insert = msp.add_blockref("DOOR", (100, 100), dxfattribs={
        "xscale": 2, "yscale": 2, "rotation": 90})
    insert.add_attrib("TAG", "value", (100, 97))
    if version == "R12":
        msp.add_shape("X", (5, 5), size=3)
        return
    msp.add_lwpolyline([(0, 0, 0, 0, 1), (20, 0, 0, 0, 0), (20, 10, 0, 0, -0.5)],
                       format="xyseb", close=True)
    msp.add_ellipse((50, 50), major_axis=(0, 50), ratio=0.5)
    text = " ".join(["A long paragraph\\Pof multi-line text"] * 30)
    msp.add_mtext(text, dxfattribs={"char_height": 2.5, "attachment_point": 5}).set_location(
        (0, 80))
    msp.add_spline([(0, 0), (10, 10), (20, 0), (30, 10)])
    msp.add_spline_control_frame([(0, 0), (10, 10), (20, 0), (30, 10)])
    hatch = msp.add_hatch(color=2)
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    pattern = msp.add_hatch(color=4)
    pattern.set_pattern_fill("ANSI31", scale=0.5)
    edges = pattern.paths.add_edge_path()
    edges.add_line((0, 0), (10, 0))
    edges.add_arc((10, 5), radius=5, start_angle=-90, end_angle=90)
    edges.add_line((10, 10), (0, 0))
    msp.add_xline((0, 0), (1, 1))
    msp.add_ray((0, 0), (1, 0))
    msp.add_leader([(0, 0), (10, 10), (20, 10)])
    msp.add_mline([(0, 0), (10, 0), (10, 10)])
    dim = msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0))
    dim.render()
    msp.add_aligned_dim(p1=(0, 0), p2=(10, 10), distance=5).render()
    msp.add_radius_dim(center=(50, 25), radius=10, angle=45).render()
    image_def = doc.add_image_def(filename="picture.png", size_in_pixel=(64, 32))
    msp.add_image(image_def, insert=(0, 0), size_in_units=(6.4, 3.2))
    msp.add_wipeout([(0, 0), (5, 0), (5, 5)])
    msp.add_mesh().vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
    msp.add_multileader_mtext("Standard").set_content("label")
    doc.groups.new("GROUP1").extend([msp[0], msp[1]])
    paper = doc.layout("Layout1")
    paper.add_line((0, 0), (10, 10))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for version in VERSIONS:
        doc = ezdxf.new(version, setup=True)
        add_tables(doc)
        add_block(doc)
        add_entities(doc, version)
        doc.header["$EXTMIN"] = (0, 0, 0)
        doc.header["$EXTMAX"] = (420, 297, 0)
        doc.saveas(os.path.join(folder, "ezdxf_%s.dxf" % version))


if __name__ == "__main__":
    main()
