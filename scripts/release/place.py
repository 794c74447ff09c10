#!/usr/bin/env python3
"""Puts the finished release in place:

    place.py STAGING OUT

renames the folder STAGING to OUT in one step, and only while nothing at
all is at OUT: neither a folder (empty or not) nor a file nor a link. mv
would move STAGING into a folder (or the folder a link leads to) that
appeared at OUT meanwhile, and rename(2) replaces an empty folder or a link
there; renameat2(2) with RENAME_NOREPLACE does neither, atomically. Python
has no wrapper for it, so it is called from the C library. A file system
that cannot rename that way (EINVAL) stops the release too, rather than
risk either.
"""

import ctypes
import errno
import os
import sys

AT_FDCWD = -100
RENAME_NOREPLACE = 1


def rename_noreplace(source, target):
    libc = ctypes.CDLL(None, use_errno=True)
    renameat2 = getattr(libc, "renameat2", None)
    if renameat2 is None:
        raise OSError(errno.ENOSYS, "the C library has no renameat2")
    renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
    renameat2.restype = ctypes.c_int
    if renameat2(AT_FDCWD, os.fsencode(source), AT_FDCWD, os.fsencode(target), RENAME_NOREPLACE) != 0:
        code = ctypes.get_errno()
        raise OSError(code, os.strerror(code))


def main():
    if len(sys.argv) != 3:
        print("usage: place.py STAGING OUT", file=sys.stderr)
        return 2
    staging, out = sys.argv[1:]
    try:
        rename_noreplace(staging, out)
    except OSError as e:
        if e.errno in (errno.EEXIST, errno.ENOTEMPTY):
            why = (f"something is at {out} now, made while the release was: it is left as it is, "
                   "nothing was put into it, and the release is not made")
        elif e.errno in (errno.EINVAL, errno.ENOSYS, errno.EOPNOTSUPP):
            why = (f"the file system of {os.path.dirname(os.path.abspath(out))} cannot rename a folder "
                   f"without replacing what may be at {out} ({e.strerror}): give --out on another disk")
        else:
            why = f"the release could not be moved to {out}: {e.strerror}"
        print(f"release: {why}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
