#!/usr/bin/env python3
"""The zip that users download: SetUp.exe beside Data, the payload folder.

    release_zip.py check PAYLOAD
        Refuses a payload that cannot be shipped, naming every file at fault:
        no Quorin2010.arx at its top, an Uninstall.exe there (the release
        brings its own), a link, a name Windows or code page 936 cannot hold,
        or a version-control folder (.git, .svn, .hg).
    release_zip.py write --program EXE [--uninstaller EXE] --payload DIR --epoch SECONDS --out ZIP
        Writes the zip (after the same checks), with the uninstaller as
        Data/Uninstall.exe when it is given.

How names are stored, so that the File Explorer of a Chinese Windows 7 to 11
and 7-Zip all unpack the same names:
  - the name field holds the name in code page 936, general purpose bit 11
    (UTF-8 names) clear. Windows' compressed folders read a name without
    bit 11 in the OEM code page, which is 936 on Chinese Windows; Windows 7
    (without a hotfix) ignores bit 11, so a UTF-8 name field would come out
    garbled there.
  - a name that is not plain ASCII also gets an Info-ZIP Unicode Path extra
    field (0x7075: version 1, the CRC-32 of the name field, the name in
    UTF-8). 7-Zip, Info-ZIP's unzip and libarchive (the newer Windows 11
    extraction) take the name from it, on a Windows of any language; a
    reader that does not know it uses the name field.
  - "version made by" says MS-DOS: 7-Zip on Windows guesses UTF-8 for name
    fields of Unix-made entries, but reads MS-DOS ones in the OEM code page.

Everything else is fixed, so that the same program and payload give the same
bytes: entries sorted byte-wise by their stored name (which puts every folder
before what it holds), each folder an entry of its own, one time for all
(SOURCE_DATE_EPOCH as an MS-DOS time, UTC), MS-DOS attributes (folder 0x10,
file 0x20), raw deflate at level 9 (stored where that does not make it
smaller), no data descriptors, no comment. There is no Zip64: a file or an
archive of 4 GiB or more, or 65,535 entries, stops the release.
"""

import argparse
import os
import stat
import struct
import sys
import time
import zlib

# The payload must hold the add-in for AutoCAD 2010 (any letter case).
REQUIRED_FILE = "quorin2010.arx"

# The uninstaller the release puts into Data, where the payload copy installs
# it: a payload may not bring one of its own (any letter case).
UNINSTALLER = "Uninstall.exe"

# What Windows does not allow in a name.
FORBIDDEN_CHARACTERS = set('<>:"\\|?*') | {chr(c) for c in range(32)}
RESERVED_NAMES = {"CON", "PRN", "AUX", "NUL"} | {f"{p}{n}" for p in ("COM", "LPT") for n in range(1, 10)}

# What version control keeps beside the files it tracks (history, and often
# addresses and credentials of the server): never shipped, in any letter case.
VERSION_CONTROL_NAMES = {".git", ".svn", ".hg"}

LIMIT_32 = 0xFFFFFFFF
UNICODE_PATH_FIELD = 0x7075
MADE_BY = 20  # version 2.0, host 0 (MS-DOS): names in the OEM code page
NEEDS_DEFLATE = 20
NEEDS_STORE = 10
FOLDER_ATTRIBUTES = 0x10  # FILE_ATTRIBUTE_DIRECTORY
FILE_ATTRIBUTES = 0x20  # FILE_ATTRIBUTE_ARCHIVE


class Refused(Exception):
    pass


def encode_cp936(text):
    """`text` in Windows' code page 936, or None where it lacks a character.

    Python's GBK codec is that code page but for one character: Windows maps
    0x80 to the euro sign (as glibc's CP936, which the build uses, does)."""
    out = bytearray()
    for ch in text:
        if ch == "\u20ac":
            out += b"\x80"
            continue
        try:
            out += ch.encode("gbk")
        except UnicodeEncodeError:
            return None
    return bytes(out)


def shown(raw):
    """A file name as read from the disk, printable whatever its bytes."""
    return raw.decode("utf-8", "backslashreplace")


def name_problem(name):
    """Why Windows could not hold `name` (a str), or None."""
    bad = sorted({c for c in name if c in FORBIDDEN_CHARACTERS})
    if bad:
        return "holds " + " ".join(repr(c) for c in bad) + ", which Windows does not allow in a name"
    if name.endswith((" ", ".")):
        return "ends with a space or a dot, which Windows drops"
    if name.split(".")[0].upper().rstrip(" ") in RESERVED_NAMES:
        return "is a device name on Windows"
    if encode_cp936(name) is None:
        lacking = "".join(c for c in name if encode_cp936(c) is None)
        return f"holds {lacking!r}, which code page 936 cannot hold"
    return None


def walk_payload(payload):
    """Every folder and file below `payload`, as (relative str path with '/',
    is_folder, absolute bytes path), sorted later; raises Refused with every
    problem found."""
    problems = []
    root = os.fsencode(payload)
    try:
        st = os.lstat(root)
    except OSError as e:
        raise Refused(f"the payload folder {payload} cannot be read: {e.strerror}")
    if stat.S_ISLNK(st.st_mode):
        raise Refused(f"the payload folder {payload} is a link: give the folder itself")
    if not stat.S_ISDIR(st.st_mode):
        raise Refused(f"the payload folder {payload} is not a folder")

    entries = []
    has_required = False

    def visit(folder_raw, folder_rel):
        nonlocal has_required
        try:
            names = sorted(os.listdir(folder_raw))
        except OSError as e:
            problems.append(f"{shown(folder_raw)}: cannot be listed ({e.strerror})")
            return
        seen = {}
        for raw in names:
            path_raw = os.path.join(folder_raw, raw)
            try:
                name = raw.decode("utf-8")
            except UnicodeDecodeError:
                problems.append(f"{shown(path_raw)}: its name is not UTF-8, so its characters cannot be told")
                continue
            if name.lower() in VERSION_CONTROL_NAMES:
                problems.append(f"{shown(path_raw)}: version-control data ({name}), never shipped; give a "
                                "clean copy of the payload (git archive, svn export, hg archive)")
                continue
            problem = name_problem(name)
            if problem:
                problems.append(f"{shown(path_raw)}: the name {problem}")
                continue
            if not folder_rel and name.lower() == UNINSTALLER.lower():
                problems.append(f"{shown(path_raw)}: the release puts its own {UNINSTALLER} into Data; "
                                "the payload must not hold one")
                continue
            folded = name.upper()
            if folded in seen:
                problems.append(f"{shown(path_raw)}: differs from {seen[folded]!r} only in letter case; "
                                "Windows would unpack one over the other")
                continue
            seen[folded] = name
            rel = f"{folder_rel}/{name}" if folder_rel else name
            mode = os.lstat(path_raw).st_mode
            if stat.S_ISLNK(mode):
                problems.append(f"{shown(path_raw)}: is a link; the payload must hold the files themselves")
            elif stat.S_ISDIR(mode):
                entries.append((rel, True, path_raw))
                visit(path_raw, rel)
            elif stat.S_ISREG(mode):
                if os.path.getsize(path_raw) >= LIMIT_32:
                    problems.append(f"{shown(path_raw)}: 4 GiB or more, too large for the zip")
                entries.append((rel, False, path_raw))
                if not folder_rel and name.lower() == REQUIRED_FILE:
                    has_required = True
            else:
                problems.append(f"{shown(path_raw)}: is neither a file nor a folder")

    visit(root, "")
    if not has_required:
        problems.append(f"{payload}: holds no Quorin2010.arx (the add-in for AutoCAD 2010) at its top")
    if problems:
        raise Refused("the payload cannot be shipped:\n  " + "\n  ".join(problems))
    return entries


def dos_time(epoch):
    """(time, date) of an MS-DOS time stamp for `epoch`, in UTC; 1980 at the earliest."""
    t = time.gmtime(max(epoch, 315532800))
    return (t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2,
            (t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday)


def unicode_path_field(stored, name):
    utf8 = name.encode("utf-8")
    data = struct.pack("<BI", 1, zlib.crc32(stored)) + utf8
    return struct.pack("<HH", UNICODE_PATH_FIELD, len(data)) + data


def write_zip(program, payload, epoch, out, uninstaller=None):
    items = [("SetUp.exe", False, os.fsencode(program)), ("Data", True, None)]
    items += [("Data/" + rel, is_folder, raw) for rel, is_folder, raw in walk_payload(payload)]
    if uninstaller:
        items.append(("Data/" + UNINSTALLER, False, os.fsencode(uninstaller)))
    # Stored name: code page 936, '/' between levels, a folder's ending in '/'.
    entries = []
    for name, is_folder, raw in items:
        name = name + "/" if is_folder else name
        entries.append((encode_cp936(name), name, is_folder, raw))
    entries.sort(key=lambda e: e[0])
    if len(entries) >= 0xFFFF:
        raise Refused(f"{len(entries)} entries: too many for a zip without Zip64")

    mod_time, mod_date = dos_time(epoch)
    tmp = out + ".part"
    try:
        with open(tmp, "wb") as f:
            write_entries(f, entries, mod_time, mod_date)
    except BaseException:
        if os.path.exists(tmp):
            os.remove(tmp)
        raise
    os.replace(tmp, out)
    return len(entries)


def write_entries(f, entries, mod_time, mod_date):
    """The local headers and data of `entries`, then the central directory."""
    central = bytearray()
    for stored, name, is_folder, raw in entries:
        data = b"" if is_folder else open(raw, "rb").read()
        crc = zlib.crc32(data)
        method, needs, body = 0, NEEDS_STORE, data
        if data:
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = packer.compress(data) + packer.flush()
            if len(packed) < len(data):
                method, needs, body = 8, NEEDS_DEFLATE, packed
        extra = unicode_path_field(stored, name) if not name.isascii() else b""
        offset = f.tell()
        if offset + 30 + len(stored) + len(extra) + len(body) > LIMIT_32:
            raise Refused("the zip would reach 4 GiB, too large without Zip64")
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, needs, 0, method, mod_time, mod_date,
                            crc, len(body), len(data), len(stored), len(extra)))
        f.write(stored + extra + body)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, MADE_BY, needs, 0, method,
                               mod_time, mod_date, crc, len(body), len(data), len(stored),
                               len(extra), 0, 0, 0,
                               FOLDER_ATTRIBUTES if is_folder else FILE_ATTRIBUTES, offset)
        central += stored + extra
    start = f.tell()
    f.write(central)
    f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries),
                        len(central), start, 0))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    check = sub.add_parser("check")
    check.add_argument("payload")
    write = sub.add_parser("write")
    write.add_argument("--program", required=True)
    write.add_argument("--uninstaller")
    write.add_argument("--payload", required=True)
    write.add_argument("--epoch", required=True, type=int)
    write.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        if args.command == "check":
            count = len(walk_payload(args.payload))
            print(f"payload: {count} files and folders, every name in code page 936")
        else:
            count = write_zip(args.program, args.payload, args.epoch, args.out, args.uninstaller)
            print(f"zip: {count} entries")
    except Refused as e:
        print(f"release: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
