#!/usr/bin/env python3
"""Checks blip records written by the picture store with outside decoders.
jpeg RECORD WIDTH HEIGHT: decodes the JPEG after the 25-byte header with Pillow and prints the
colour of each quarter's centre; emf RECORD EMF: inflates the data after the 58-byte header with
zlib and prints whether it equals the EMF file's bytes and the header's fields."""
import struct
import sys
import zlib


def jpeg(record_path, width, height):
    import io
    from PIL import Image
    data = open(record_path, 'rb').read()
    word, length = struct.unpack_from('<II', data, 0)
    print('word=%08x' % word)
    print('length=%d' % length)
    image = Image.open(io.BytesIO(data[25:])).convert('RGB')
    print('size=%dx%d' % image.size)
    points = {'topleft': (width // 4, height // 4), 'topright': (3 * width // 4, height // 4),
              'bottomleft': (width // 4, 3 * height // 4),
              'bottomright': (3 * width // 4, 3 * height // 4)}
    for name, point in points.items():
        print('%s=%d,%d,%d' % ((name,) + image.getpixel(point)))


def emf(record_path, emf_path):
    data = open(record_path, 'rb').read()
    original = open(emf_path, 'rb').read()
    word, length = struct.unpack_from('<II', data, 0)
    (uncompressed, left, top, right, bottom, size_x, size_y, compressed, compression,
     filt) = struct.unpack_from('<IiiiiiiIBB', data, 24)
    print('word=%08x' % word)
    print('length=%d' % length)
    print('header=%d,%d,%d,%d,%d,%d,%d,%d,%d,%d' % (uncompressed, left, top, right, bottom,
                                                    size_x, size_y, compressed, compression, filt))
    inflated = zlib.decompress(data[58:58 + compressed])
    print('same=%d' % int(inflated == original and len(data) == 58 + compressed))


if __name__ == '__main__':
    if sys.argv[1] == 'jpeg':
        jpeg(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        emf(sys.argv[2], sys.argv[3])
