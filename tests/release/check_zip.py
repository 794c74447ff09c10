#!/usr/bin/env python3
"""Reads a release zip back, byte by byte, the way its unpackers do, and
checks it against what went in:
    check_zip.py ZIP PAYLOAD_DIR SETUP_EXE EPOCH
Prints the listing (each entry's name as File Explorer and as 7-Zip read it)
and every fault found; exit code 1 on any."""

import os
import struct
import sys
import time
import zlib

faults = []


def fault(text):
    faults.append(text)


def read_zip(data):
    end = data.rfind(b"PK\x05\x06")
    if end < 0:
        sys.exit("no end of central directory")
    _, disk, cd_disk, here, total, cd_size, cd_start, comment = struct.unpack_from("<IHHHHIIH", data, end)
    if (disk, cd_disk, here != total, comment, cd_start + cd_size) != (0, 0, False, 0, end):
        fault("end of central directory: one disk, no comment, directory right before it")
    entries, pos = [], cd_start
    for _ in range(total):
        (sig, made_by, needs, flags, method, mtime, mdate, crc, csize, usize, name_len, extra_len,
         comment_len, _, internal, external, offset) = struct.unpack_from("<IHHHHHHIIIHHHHHII", data, pos)
        if sig != 0x02014B50:
            sys.exit(f"central directory entry at {pos}: bad signature")
        name = data[pos + 46:pos + 46 + name_len]
        extra = data[pos + 46 + name_len:pos + 46 + name_len + extra_len]
        pos += 46 + name_len + extra_len + comment_len
        entries.append(dict(made_by=made_by, needs=needs, flags=flags, method=method, time=(mtime, mdate),
                            crc=crc, csize=csize, usize=usize, name=name, extra=extra, internal=internal,
                            external=external, offset=offset, comment_len=comment_len))
    return entries


def fields(extra):
    out, pos = {}, 0
    while pos + 4 <= len(extra):
        ident, size = struct.unpack_from("<HH", extra, pos)
        out[ident] = extra[pos + 4:pos + 4 + size]
        pos += 4 + size
    return out


def explorer_name(entry):
    """Compressed folders: bit 11 ignored (Windows 7) or clear, the OEM code page, 936."""
    return entry["name"].decode("gbk", "replace")


def seven_zip_name(entry):
    """7-Zip: bit 11 -> UTF-8; else a 0x7075 field whose CRC matches the name field; else OEM."""
    if entry["flags"] & 0x800:
        return entry["name"].decode("utf-8")
    field = fields(entry["extra"]).get(0x7075)
    if field and field[0] == 1 and struct.unpack_from("<I", field, 1)[0] == zlib.crc32(entry["name"]):
        return field[5:].decode("utf-8")
    return explorer_name(entry)


def main():
    zip_path, payload, program, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    data = open(zip_path, "rb").read()
    entries = read_zip(data)

    t = time.gmtime(epoch)
    dos = (t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2, (t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday)

    # The release's own uninstaller goes into Data (its bytes are checked
    # signed once unpacked).
    expected = {"SetUp.exe": open(program, "rb").read(), "Data/": None, "Data/Uninstall.exe": None}
    for folder, dirs, files in os.walk(payload):
        rel = os.path.relpath(folder, payload)
        prefix = "Data/" if rel == "." else f"Data/{rel}/"
        for d in dirs:
            expected[prefix + d + "/"] = None
        for f in files:
            expected[prefix + f] = open(os.path.join(folder, f), "rb").read()

    seen = {}
    print(f"{'name (File Explorer, code page 936)':<48} {'7-Zip':<8} {'size':>8}  time")
    for entry in entries:
        name = explorer_name(entry)
        via_7zip = seven_zip_name(entry)
        is_folder = name.endswith("/")
        print(f"{name:<48} {'same' if via_7zip == name else via_7zip:<8} {entry['usize']:>8}  "
              f"{(entry['time'][1] >> 9) + 1980}-{entry['time'][1] >> 5 & 15:02}-{entry['time'][1] & 31:02} "
              f"{entry['time'][0] >> 11:02}:{entry['time'][0] >> 5 & 63:02}:{(entry['time'][0] & 31) * 2:02}")
        if via_7zip != name:
            fault(f"{name}: 7-Zip reads {via_7zip!r}")
        if entry["flags"] != 0:
            fault(f"{name}: general purpose flags {entry['flags']:#x}, not 0 (bit 11 must stay clear)")
        if entry["made_by"] >> 8 != 0:
            fault(f"{name}: made by host {entry['made_by'] >> 8}, not MS-DOS")
        if not entry["name"].isascii():
            # Readers that find no valid field fall back to the name field:
            # the field itself must be right, whatever they then show.
            field = fields(entry["extra"]).get(0x7075)
            if field is None:
                fault(f"{name}: no Unicode Path field")
            elif field[0] != 1 or struct.unpack_from("<I", field, 1)[0] != zlib.crc32(entry["name"]):
                fault(f"{name}: the Unicode Path field is not version 1 with the CRC-32 of the name field")
            elif field[5:] != name.encode("utf-8"):
                fault(f"{name}: the Unicode Path field holds {field[5:].decode('utf-8', 'replace')!r}")
        if entry["time"] != dos:
            fault(f"{name}: time {entry['time']}, not {dos} (from {epoch})")
        if entry["external"] != (0x10 if is_folder else 0x20) or entry["internal"] or entry["comment_len"]:
            fault(f"{name}: attributes {entry['external']:#x}/{entry['internal']:#x}")
        # The local header agrees with the central directory.
        (sig, needs, flags, method, mtime, mdate, crc, csize, usize, name_len,
         extra_len) = struct.unpack_from("<IHHHHHIIIHH", data, entry["offset"])
        start = entry["offset"] + 30
        if (sig, needs, flags, method, (mtime, mdate), crc, csize, usize) != (
                0x04034B50, entry["needs"], entry["flags"], entry["method"], entry["time"], entry["crc"],
                entry["csize"], entry["usize"]) or data[start:start + name_len] != entry["name"] or \
                data[start + name_len:start + name_len + extra_len] != entry["extra"]:
            fault(f"{name}: the local header differs from the central directory")
        body = data[start + name_len + extra_len:start + name_len + extra_len + csize]
        content = zlib.decompress(body, -15) if method == 8 else body
        if method not in (0, 8) or zlib.crc32(content) != crc or len(content) != usize:
            fault(f"{name}: content does not unpack to its CRC and size")
        if name in seen:
            fault(f"{name}: twice")
        seen[name] = content
        parent = name.rstrip("/").rpartition("/")[0]
        if parent and parent + "/" not in seen:
            fault(f"{name}: comes before its folder {parent}/")

    names = [e["name"] for e in entries]
    if names != sorted(names):
        fault("entries are not sorted byte-wise by their stored names")
    if set(seen) != set(expected):
        fault(f"entries differ from the payload: missing {sorted(set(expected) - set(seen))}, "
              f"extra {sorted(set(seen) - set(expected))}")
    for name, content in expected.items():
        if content is not None and seen.get(name) != content:
            fault(f"{name}: content differs from the payload's")

    for text in faults:
        print("FAULT: " + text, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
