#!/usr/bin/env python3
"""Moves a photo's APP and COM segments onto a tiny JPEG of our own: the metadata of a real camera
photo in a fixture of a few kilobytes.

    transplant.py CAMERA.jpg TINY.jpg OUT.jpg

OUT is TINY's start marker, CAMERA's APP and COM segments in their order, then TINY from its first
other segment on (tables, frame, scan, end). A trailer after CAMERA's end marker (further images of
a multi-picture file) is kept when it is smaller than 32 KB."""
import sys


def segments(data):
    """(marker, bytes) of each segment before the scan, and the offset of the first non-APP one."""
    out, i = [], 2
    while i + 4 <= len(data):
        marker = data[i + 1]
        if marker == 0xDA:
            break
        length = data[i + 2] << 8 | data[i + 3]
        out.append((marker, i, data[i:i + 2 + length]))
        i += 2 + length
    return out


camera = open(sys.argv[1], 'rb').read()
tiny = open(sys.argv[2], 'rb').read()
meta = b''.join(s for m, _, s in segments(camera) if 0xE0 <= m <= 0xEF or m == 0xFE)
first = next(i for m, i, _ in segments(tiny) if not (0xE0 <= m <= 0xEF or m == 0xFE))
trailer = b''
end = camera.rfind(b'\xff\xd9')
if 0 < end and len(camera) - end - 2 < 32768:
    trailer = camera[end + 2:]
open(sys.argv[3], 'wb').write(b'\xff\xd8' + meta + tiny[first:] + trailer)
