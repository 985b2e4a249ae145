#!/usr/bin/env python3
"""Reads an OLE property set stream of a compound file twice: with olefile's getproperties, and
with a reader written from the published property-set layout (header, section list, sections
of id/offset pairs, typed values, the dictionary of property 0). Prints name=value lines."""
import struct
import sys

import olefile


def read_value(data, at):
    (kind,) = struct.unpack_from('<I', data, at)
    if kind == 3:
        return 'i4:%d' % struct.unpack_from('<i', data, at + 4)[0]
    if kind == 2:
        return 'i2:%d' % struct.unpack_from('<h', data, at + 4)[0]
    if kind == 30:
        (length,) = struct.unpack_from('<I', data, at + 4)
        return 'str:' + data[at + 8:at + 8 + length].rstrip(b'\0').decode('latin-1')
    if kind == 65:
        (length,) = struct.unpack_from('<I', data, at + 4)
        return 'blob:' + data[at + 8:at + 8 + length].hex()
    return 'type:%d' % kind


def main(path, stream_name):
    ole = olefile.OleFileIO(path)
    properties = ole.getproperties(stream_name)
    for key in sorted(properties):
        value = properties[key]
        if isinstance(value, bytes):
            value = value.rstrip(b'\0').decode('latin-1')
        print('olefile.%d=%s' % (key, value))
    data = ole.openstream(stream_name).read()
    byte_order, form, os_low, os_high = struct.unpack_from('<HHHH', data, 0)
    print('header=%04x,%d,%d,%d' % (byte_order, form, os_low, os_high))
    (count,) = struct.unpack_from('<I', data, 24)
    print('sections=%d' % count)
    for s in range(count):
        format_id = data[28 + 20 * s:44 + 20 * s]
        (offset,) = struct.unpack_from('<I', data, 44 + 20 * s)
        size, properties_count = struct.unpack_from('<II', data, offset)
        print('section%d=%s,%d,%d' % (s, format_id.hex(), size, properties_count))
        for p in range(properties_count):
            pid, value_offset = struct.unpack_from('<II', data, offset + 8 + 8 * p)
            at = offset + value_offset
            if pid == 0:
                (names,) = struct.unpack_from('<I', data, at)
                at += 4
                entries = []
                for _ in range(names):
                    nid, length = struct.unpack_from('<II', data, at)
                    entries.append('%d:%s' % (nid, data[at + 8:at + 8 + length - 1].decode('latin-1')))
                    at += 8 + length
                print('section%d.dictionary=%s' % (s, ';'.join(entries)))
            else:
                print('section%d.%d=%s' % (s, pid, read_value(data, at)))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
