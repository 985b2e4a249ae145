#!/usr/bin/env python3
"""Walks a PowerPoint 97 file written by the exporter, with olefile and a record reader written
from the published PowerPoint 97 and Office drawing layouts. Checks that every container covers
its children exactly and that the current user, user edit and persist directory point at records
of the expected types; compares the master records with bytes built here from the published
tables. Prints name=value lines; problems as error=... lines."""
import struct
import sys

import olefile

errors = []


def error(text):
    errors.append(text)


def header(data, at):
    word, rtype, length = struct.unpack_from('<HHI', data, at)
    return word & 0xF, word >> 4, rtype, length


def children(data, start, end):
    """(offset, version, instance, type, length) of the records between start and end."""
    out = []
    at = start
    while at < end:
        if at + 8 > end:
            error('record header past its container at %d' % at)
            break
        ver, inst, rtype, length = header(data, at)
        if at + 8 + length > end:
            error('record %d at %d (length %d) runs past its container end %d' % (rtype, at, length, end))
            break
        out.append((at, ver, inst, rtype, length))
        at += 8 + length
    return out


def walk(data, start, end, visit, depth=0):
    for rec in children(data, start, end):
        at, ver, inst, rtype, length = rec
        visit(rec, depth)
        if ver == 0xF:
            walk(data, at + 8, at + 8 + length, visit, depth + 1)


def find_all(data, start, end, rtype):
    found = []

    def visit(rec, depth):
        if rec[3] == rtype:
            found.append(rec)
    walk(data, start, end, visit)
    return found


# ---- Golden bytes from the published tables.

def para_level(t, l):
    bullet = t in (1, 5, 7, 8)
    char = 0x2022 if l in (0, 2) else (0x2013 if l in (1, 3) else 0x00BB)
    before = 20 if bullet else (30 if t == 2 else 0)
    left = (216 if bullet else 0) if l == 0 else [0, 468, 720, 1008, 1296][l]
    indent = [0, 288, 576, 864, 1152][l]
    full = l == 0 and t < 5
    out = struct.pack('<I', 0x003FFDFF if full else 0x00007DFF)
    out += struct.pack('<HHHH', 15 if bullet else 14, char, 0, 100)
    out += struct.pack('<I', 0xFE000000)
    out += struct.pack('<HHHHHH', 0, 100, before, 0, left, indent)
    if full:
        out += struct.pack('<HHHHH', 125, 0, 0, 2, 0)
    return out


def char_level(t, l):
    if t in (0, 6):
        size = 44
    elif t == 2:
        size = 12
    elif t in (3, 4):
        size = 24
    else:
        size = [32, 28, 24, 20, 20][l]
    if t < 5:
        return struct.pack('<IHHHHHHIH', 0x00EFFFFF, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, size, 0xFE000000, 0)
    return struct.pack('<IHHHI', 0x0007FFFF, 0, 0, size, 0xFE000000)


def master_style(t):
    body = struct.pack('<H', 5)
    for l in range(5):
        if t >= 5:
            body += struct.pack('<H', l)
        body += para_level(t, l) + char_level(t, l)
    return struct.pack('<HHI', t << 4, 4003, len(body)) + body


ENVIRONMENT_STYLE = bytes.fromhex(
    '05 00 ff fd 3f 00 00 00 22 20 00 00 64 00 00 00'
    '00 00 00 00 64 00 00 00 00 00 00 00 00 00 40 02'
    '00 00 00 00 02 00 00 00 ff ff ef 00 00 00 00 00'
    'ff ff ff ff ff ff 18 00 00 00 00 01 00 00 00 05'
    '00 00 20 01 20 01 00 00 00 00 00 05 00 00 40 02'
    '40 02 00 00 00 00 00 05 00 00 60 03 60 03 00 00'
    '00 00 00 05 00 00 80 04 80 04 00 00 00 00'.replace(' ', ''))
assert len(ENVIRONMENT_STYLE) == 110

CURRENT_USER = (struct.pack('<HHI', 0, 4086, 36) + struct.pack('<II', 20, 0xE391C05F))


def main(path):
    ole = olefile.OleFileIO(path)
    streams = sorted('/'.join(s) for s in ole.listdir())
    print('streams=' + '|'.join(s.replace('\x05', '\\005').replace('\x01', '\\001') for s in streams))
    print('clsid=' + ole.root.clsid)
    compobj = ole.openstream('\x01CompObj').read()
    print('usertype=' + ('MS PowerPoint 97' if b'MS PowerPoint 97\0' in compobj else '?'))
    doc = ole.openstream('PowerPoint Document').read()
    user = ole.openstream('Current User').read()
    print('currentuser.size=%d' % len(user))
    if user[:16] != CURRENT_USER:
        error('current user header ' + user[:16].hex())
    if user[20:28] != struct.pack('<HHBBH', 12, 0x03F4, 3, 0, 0) or user[28:40] != b'Current User' \
            or user[40:44] != b'\x08\0\0\0':
        error('current user fields ' + user.hex())
    (edit_at,) = struct.unpack_from('<I', user, 16)
    ver, inst, rtype, length = header(doc, edit_at)
    print('useredit.type=%d' % rtype)
    print('useredit.at_end=%d' % (edit_at + 8 + length == len(doc)))
    (last_slide, version, last_edit, dir_at, doc_ref, seed, last_view, view_flag) = \
        struct.unpack_from('<IIIIIIHH', doc, edit_at + 8)
    print('useredit=%d,%08x,%d,%d,%d' % (last_slide, version, last_edit, doc_ref, last_view))
    print('persistIdSeed=%d' % seed)
    ver, inst, rtype, length = header(doc, dir_at)
    print('persistdir.type=%d' % rtype)
    at = dir_at + 8
    offsets = {}
    words = []
    while at < dir_at + 8 + length:
        (word,) = struct.unpack_from('<I', doc, at)
        words.append(word)
        count, first = word >> 20, word & 0xFFFFF
        for i in range(count):
            offsets[first + i] = struct.unpack_from('<I', doc, at + 4 + 4 * i)[0]
        at += 4 + 4 * count
    print('persistdir.entries=' + ','.join('%08x' % w for w in words))
    print('persist.count=%d' % len(offsets))
    types = {}
    for pid in sorted(offsets):
        types[pid] = header(doc, offsets[pid])[2]
    print('persist.types=' + ','.join('%d:%d' % (p, types[p]) for p in sorted(types)))

    # Containers cover their children, everywhere.
    top = children(doc, 0, len(doc))
    print('toplevel=' + ','.join(str(r[3]) for r in top))
    walk(doc, 0, len(doc), lambda rec, depth: None)

    document = top[0]
    doc_children = children(doc, document[0] + 8, document[0] + 8 + document[4])
    print('document=' + ','.join('%d/%d' % (r[3], r[2]) for r in doc_children))
    atom = doc_children[0]
    (sw, sh, nw, nh, zn, zd, notes_ref, handout_ref, first_slide, size_type) = \
        struct.unpack_from('<iiiiiiIIHH', doc, atom[0] + 8)
    print('slidesize=%d,%d' % (sw, sh))
    print('slidesizetype=%d' % size_type)
    print('notesMasterPersistIdRef=%d' % notes_ref)
    for rec in doc_children:
        at, ver, inst, rtype, length = rec
        if rtype == 1010:
            print('environment.length=%d' % length)
            fonts = find_all(doc, at + 8, at + 8 + length, 4023)
            names = []
            for f in fonts:
                raw = doc[f[0] + 8:f[0] + 8 + 64].decode('utf-16-le').split('\0')[0]
                names.append(raw)
            print('fonts=' + '|'.join(names))
            styles = find_all(doc, at + 8, at + 8 + length, 4003)
            print('environment.style=%d' % (len(styles) == 1 and
                                             doc[styles[0][0] + 8:styles[0][0] + 8 + styles[0][4]] == ENVIRONMENT_STYLE))
        if rtype == 1033:
            (seed_ids,) = struct.unpack_from('<I', doc, at + 16)
            print('objectIdSeed=%d' % seed_ids)
            links = find_all(doc, at + 8, at + 8 + length, 4051)
            print('exhyperlinks=' + ','.join(str(struct.unpack_from('<I', doc, r[0] + 8)[0]) for r in links))
        if rtype == 4080:
            refs = []
            for r in children(doc, at + 8, at + 8 + length):
                pid, flags, texts, slide_id = struct.unpack_from('<IIII', doc, r[0] + 8)
                refs.append('%d>%d' % (slide_id, types.get(pid, 0)))
            print('slidelist%d=%s' % (inst, ','.join(refs)))

    # The main master's text styles against the tables.
    master = [r for r in top if r[3] == 1016]
    if master:
        m = master[0]
        got = b''.join(doc[r[0]:r[0] + 8 + r[4]] for r in children(doc, m[0] + 8, m[0] + 8 + m[4])
                       if r[3] == 4003)
        want = b''.join(master_style(t) for t in (0, 1, 2, 4, 5, 6, 7, 8))
        print('masterstyles=%d' % (got == want))
        schemes = [r for r in children(doc, m[0] + 8, m[0] + 8 + m[4]) if r[3] == 2032]
        print('master.schemes=%d' % len(schemes))

    # Shapes of every slide and notes page.
    slide_number = 0
    for rec in top:
        if rec[3] not in (1006, 1008):
            continue
        at, ver, inst, rtype, length = rec
        shapes = []
        texts = []

        def visit(r, depth):
            if r[3] == 0xF00A:
                sid, flags = struct.unpack_from('<II', doc, r[0] + 8)
                shapes.append('%d:%x' % (r[2], flags))
            if r[3] == 4000:
                texts.append(doc[r[0] + 8:r[0] + 8 + r[4]].decode('utf-16-le').replace('\r', '\\r'))
        walk(doc, at + 8, at + 8 + length, visit)
        if rtype == 1006:
            atom = children(doc, at + 8, at + 8 + length)[0]
            notes_id = struct.unpack_from('<I', doc, atom[0] + 8 + 16)[0]
            print('slide%d.notesIdRef=%d' % (slide_number, notes_id))
            print('slide%d.shapes=%s' % (slide_number, ','.join(shapes)))
            print('slide%d.texts=%s' % (slide_number, '|'.join(texts)))
            slide_number += 1
    for line in errors:
        print('error=' + line)
    print('errors=%d' % len(errors))


if __name__ == '__main__':
    main(sys.argv[1])
