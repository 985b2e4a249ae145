#!/usr/bin/python3
"""Counts the slides of a PowerPoint 97 file from the published layout, independently of the
program: the last UserEditAtom of the "PowerPoint Document" stream, the persist directories, the
document container and its second SlideListWithText (the slides), of which every
SlidePersistAtom whose persist offset leads to a Slide container counts.

Prints "slides=N", or "refused=REASON" when the file is no readable presentation."""
import struct
import sys

import olefile


def records(data, start, end):
    pos = start
    while pos + 8 <= end:
        word, rtype, length = struct.unpack_from("<HHI", data, pos)
        if pos + 8 + length > end:
            return
        yield pos, word & 0xF, word >> 4, rtype, length
        pos += 8 + length


def main(path):
    try:
        ole = olefile.OleFileIO(path)
    except Exception as error:  # noqa: BLE001 - any refusal counts
        print("refused=not a compound file (%s)" % error)
        return
    if not ole.exists("PowerPoint Document"):
        print("refused=no document stream")
        return
    data = ole.openstream("PowerPoint Document").read()
    top = list(records(data, 0, len(data)))
    edits = [r for r in top if r[3] == 4085]
    if not edits:
        print("refused=no user edit")
        return
    pos, _, _, _, length = edits[-1]
    if length < 26:
        print("refused=short user edit")
        return
    doc_ref, seed = struct.unpack_from("<II", data, pos + 8 + 16)
    table = {}
    for pos, _, _, rtype, length in top:
        if rtype != 6002:
            continue
        at, end = pos + 8, pos + 8 + length
        while at + 4 <= end:
            (word,) = struct.unpack_from("<I", data, at)
            at += 4
            first, count = word & 0xFFFFF, word >> 20
            for i in range(count):
                if at + 4 > end or first + i > seed:
                    print("refused=bad persist directory")
                    return
                (offset,) = struct.unpack_from("<I", data, at)
                if offset > len(data):
                    print("refused=bad persist offset")
                    return
                table[first + i] = offset
                at += 4
    doc = table.get(doc_ref)
    if doc is None or doc + 8 > len(data):
        print("refused=no document")
        return
    word, rtype, length = struct.unpack_from("<HHI", data, doc)
    if rtype != 1000:
        print("refused=no document container")
        return
    children = list(records(data, doc + 8, min(doc + 8 + length, len(data))))
    if not children or children[0][3] != 1001:
        print("refused=no document atom")
        return
    lists = [c for c in children if c[3] == 4080][:3]
    slides = 0
    if len(lists) >= 2:
        pos, _, _, _, length = lists[1]
        for ppos, _, _, rtype, plen in records(data, pos + 8, pos + 8 + length):
            if rtype != 1011 or plen < 16:
                continue
            (persist,) = struct.unpack_from("<I", data, ppos + 8)
            offset = table.get(persist)
            if persist == 0 or persist > seed or offset is None or offset + 8 > len(data):
                continue
            _, stype, slen = struct.unpack_from("<HHI", data, offset)
            if stype == 1006 and offset + 8 + slen <= len(data):
                slides += 1
    print("slides=%d" % slides)


main(sys.argv[1])
