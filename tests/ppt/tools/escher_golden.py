#!/usr/bin/env python3
"""Golden bytes of Office drawing records, built from the published record layouts (8-byte
record headers, FSPGR, FSP, FOPT, ClientAnchor, FDG, FDGG with FIDCL entries, BStoreContainer
with FBSE, BlipDIB) and not from the program's code. Prints name=hex lines."""
import struct


def header(version, instance, record_type, length):
    return struct.pack('<HHI', (instance << 4) | version, record_type, length)


def container(record_type, instance, body):
    return header(0xF, instance, record_type, len(body)) + body


def atom(record_type, version, instance, body):
    return header(version, instance, record_type, len(body)) + body


def fspgr(left, top, right, bottom):
    return atom(0xF009, 1, 0, struct.pack('<iiii', left, top, right, bottom))


def fsp(shape_type, spid, flags):
    return atom(0xF00A, 2, shape_type, struct.pack('<II', spid, flags))


def client_anchor(top, left, right, bottom):
    return atom(0xF010, 0, 0, struct.pack('<hhhh', top, left, right, bottom))


def fopt(properties):
    ordered = sorted(properties, key=lambda p: p[0] & 0x3FFF)
    body = b''.join(struct.pack('<HI', pid, value) for pid, value in ordered)
    return atom(0xF00B, 3, len(ordered), body)


def blip_id(number):
    return struct.pack('<I', number) + bytes(12)


# The small drawing: patriarch, a group of two shapes, a picture after the group.
patriarch = container(0xF004, 0, fspgr(0, 0, -32767, -32767) + fsp(0, 1024, 0x005))
group_shape = container(0xF004, 0, fspgr(10, 20, 300, 400) + fsp(0, 1025, 0x201)
                        + client_anchor(20, 10, 300, 400))
shape1 = container(0xF004, 0, fsp(1, 1026, 0xA02) + fopt([(0x0181, 0x0000FF)])
                   + client_anchor(30, 40, 100, 200))
shape2 = container(0xF004, 0, fsp(1, 1027, 0xA02)
                   + fopt([(0x0181, 0x00FF00), (0x0004, 90 << 16)])
                   + client_anchor(50, 60, 70, 80))
group = container(0xF003, 0, group_shape + shape1 + shape2)
picture = container(0xF004, 0, fsp(75, 1028, 0xA00) + fopt([(0x4104, 1)])
                    + client_anchor(1, 2, 3, 4))
# FSPs counted: patriarch, group, two shapes (the picture follows a closed group container).
fdg = atom(0xF008, 0, 1, struct.pack('<II', 4, 1028))
drawing = container(0xF002, 0, fdg + container(0xF003, 0, patriarch + group + picture))
print('drawing=' + drawing.hex())

# The pattern blip of fill pattern 7 (rows from the top) at offset 0 of "Pictures".
rows = [0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E]
bitmap_info = struct.pack('<IiiHHIIiiII', 40, 8, 8, 1, 1, 0, 32, 2953, 2953, 2, 2)
palette = struct.pack('<II', 0x00FFFFFF, 0)
bits = b''.join(struct.pack('<I', row) for row in reversed(rows))
pattern_data = bitmap_info + palette + bits
pattern = atom(0xF01F, 0, 0x7A8, blip_id(1) + b'\xff' + pattern_data)
print('pattern=' + pattern.hex())

# The drawing group of that drawing with the pattern blip in its store.
fdgg = atom(0xF006, 0, 0, struct.pack('<IIII', 1029, 2, 4, 1) + struct.pack('<II', 1, 5))
record_size = len(pattern_data) + 25
fbse = atom(0xF007, 2, 7, struct.pack('<BB', 7, 7) + blip_id(1) + struct.pack('<H', 0)
            + struct.pack('<IIII', record_size, 1, 0, 0))
store = container(0xF001, 1, fbse)
defaults = atom(0xF00B, 3, 6, b''.join(struct.pack('<HI', pid, value) for pid, value in [
    (0x0181, 0x00FFB800), (0x0183, 0), (0x01BF, 0x00100010), (0x01C0, 0x08000001),
    (0x01FF, 0x00080008), (0x0201, 0x08000002)]))
split_colors = atom(0xF11E, 0, 4, struct.pack('<IIII', 0x08000004, 0x08000001, 0x08000002,
                                               0x100000F7))
drawing_group = container(0x040B, 0, container(0xF000, 0, fdgg + store + defaults + split_colors))
print('group=' + drawing_group.hex())
