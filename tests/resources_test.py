#!/usr/bin/env python3
"""Reads the resources a built SetUp.exe carries and checks them against what
the program is made of: which resources there are, and each bitmap's and
icon image's size and colour depth.

    resources_test.py SetUp.exe
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "release"))
from pe_check import BadFile, Pe  # noqa: E402

RT_BITMAP, RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_MANIFEST = 2, 3, 5, 14, 24

# (width, height, bits per pixel) of each bitmap.
BITMAPS = {
    147: (64, 64, 24),  # the logo at the top left
    152: (303, 175, 24),  # the hidden menu picture
}
# The images of each icon group, as (size, bits per pixel): 16 colours are
# 4 bits, 256 colours 8.
ICON_GROUPS = {
    1: sorted((size, bpp) for size in (48, 32, 16) for bpp in (4, 8, 32)),
    128: [(32, 4)],
}
# Every resource but the icon images, which the groups name. No version
# resource, no string table.
NAMED = {RT_BITMAP: sorted(BITMAPS), RT_DIALOG: [141], RT_GROUP_ICON: sorted(ICON_GROUPS), RT_MANIFEST: [1]}

failures = 0


def check(ok, what):
    global failures
    if ok:
        print(f"ok: {what}")
    else:
        failures += 1
        print(f"FAIL: {what}")


def dib_header(data):
    """(width, height, bits per pixel) of a BITMAPINFOHEADER."""
    size, width, height, _, bpp = struct.unpack_from("<IiiHH", data, 0)
    if size < 40:
        raise BadFile(f"a DIB header of {size} bytes")
    return width, abs(height), bpp


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    pe = Pe(open(sys.argv[1], "rb").read())

    types = sorted(pe.resource_ids())
    check(types == sorted(list(NAMED) + [RT_ICON]), f"resource types {types}")
    for type_id, ids in NAMED.items():
        found = sorted(pe.resource_ids(type_id))
        check(found == ids, f"resources of type {type_id}: {found}, expected {ids}")

    for bitmap_id, expected in BITMAPS.items():
        found = dib_header(pe.resource(RT_BITMAP, bitmap_id))
        check(found == expected, f"bitmap {bitmap_id}: %dx%d, %d bits per pixel" % found +
              ("" if found == expected else ", expected %dx%d, %d bits" % expected))

    referenced = []
    for group_id, expected in ICON_GROUPS.items():
        group = pe.resource(RT_GROUP_ICON, group_id)
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        images = []
        for i in range(count):
            width, height, _, _, _, bpp, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            width, height = width or 256, height or 256
            image_width, image_height, image_bpp = dib_header(pe.resource(RT_ICON, icon_id))
            # An icon image's DIB is twice as high: its colours, then its mask.
            if (image_width, image_height, image_bpp) != (width, 2 * height, bpp):
                check(False, f"icon {group_id}, image {icon_id}: its entry says {width}x{height}, {bpp} bits; "
                      f"its picture is {image_width}x{image_height // 2}, {image_bpp} bits")
            images.append((width, bpp) if width == height else (width, height, bpp))
            referenced.append(icon_id)
        found = sorted(images)
        check(kind == 1 and found == expected, f"icon {group_id}: {found}" +
              ("" if found == expected else f", expected {expected}"))
    icons = sorted(pe.resource_ids(RT_ICON))
    check(icons == sorted(referenced), f"icon images {icons}, each in a group")

    print(f"{os.path.basename(sys.argv[1])}: {failures} resource checks failed" if failures else
          f"{os.path.basename(sys.argv[1])}: the resources are the program's, each bitmap and icon image at its size and depth")
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, BadFile, struct.error) as e:
        print(f"{sys.argv[1]}: {e}", file=sys.stderr)
        sys.exit(1)
