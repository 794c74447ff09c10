#!/usr/bin/env python3
"""Reads what the release checks in SetUp.exe's headers and resources:

    pe_check.py manifest EXE    checks the manifest (RT_MANIFEST, ID 1): it asks
                                for administrator rights and names the system
                                folder for every DLL that Windows loads by name
                                for a program it takes for an installer
    pe_check.py timestamp EXE   prints the link time stamp of the file header
"""

import os
import struct
import sys

RT_MANIFEST = 24
REQUIRED = ['<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>'] + [
    f'<file name="{dll}" loadFrom="%SystemRoot%\\system32\\"/>'
    for dll in ("comctl32.dll", "mpr.dll", "netapi32.dll", "netutils.dll", "textshaping.dll",
                "version.dll", "winhttp.dll")
]
# The dialog keeps its classic look: no visual styles.
ABSENT = ["Common-Controls"]


class BadFile(Exception):
    pass


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise BadFile("not a Windows program (no MZ header)")
        self.header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.header:self.header + 4] != b"PE\0\0":
            raise BadFile("not a PE file")
        coff = self.header + 4
        sections, = struct.unpack_from("<H", data, coff + 2)
        self.timestamp, = struct.unpack_from("<I", data, coff + 4)
        optional_size, = struct.unpack_from("<H", data, coff + 16)
        optional = coff + 20
        magic, = struct.unpack_from("<H", data, optional)
        directories = optional + (112 if magic == 0x20B else 96)
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise BadFile(f"RVA {rva:#x} lies in no section")

    def _entries(self, directory):
        """(id, target) of each entry of a resource directory; a named entry's
        id is its name's offset with the top bit set."""
        named, ids = struct.unpack_from("<HH", self.data, directory + 12)
        return [struct.unpack_from("<II", self.data, directory + 16 + 8 * i) for i in range(named + ids)]

    def _resource_base(self):
        if not self.resource_rva:
            raise BadFile("no resources")
        return self.offset(self.resource_rva)

    def resource_ids(self, type_id=None):
        """The IDs of the resource types, or of the resources of one type."""
        base = self._resource_base()
        level = base
        if type_id is not None:
            found = [target for ident, target in self._entries(base) if ident == type_id]
            if not found or not found[0] & 0x80000000:
                return []
            level = base + (found[0] & 0x7FFFFFFF)
        return [ident for ident, _ in self._entries(level)]

    def resource(self, type_id, name_id):
        """The data of the first language of resource (type_id, name_id)."""
        base = self._resource_base()

        def entry(directory, wanted):
            for ident, target in self._entries(directory):
                if wanted is None or (not ident & 0x80000000 and ident == wanted):
                    return target
            return None

        level = base
        for wanted in (type_id, name_id, None):
            target = entry(level, wanted)
            if target is None:
                raise BadFile(f"no resource of type {type_id}, ID {name_id}")
            if wanted is not None and not target & 0x80000000:
                raise BadFile("malformed resource directory")
            level = base + (target & 0x7FFFFFFF)
        rva, size = struct.unpack_from("<II", self.data, level)
        start = self.offset(rva)
        return self.data[start:start + size]


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("manifest", "timestamp"):
        print(__doc__, file=sys.stderr)
        return 2
    what, path = sys.argv[1:]
    try:
        pe = Pe(open(path, "rb").read())
        if what == "timestamp":
            print(pe.timestamp)
            return 0
        manifest = pe.resource(RT_MANIFEST, 1).decode("utf-8")
    except (OSError, BadFile, struct.error, UnicodeDecodeError) as e:
        print(f"{path}: {e}", file=sys.stderr)
        return 1
    missing = [line for line in REQUIRED if line not in manifest]
    present = [text for text in ABSENT if text in manifest]
    for line in missing:
        print(f"{path}: the manifest lacks {line}", file=sys.stderr)
    for text in present:
        print(f"{path}: the manifest holds {text}", file=sys.stderr)
    if missing or present:
        return 1
    print(f"{os.path.basename(path)}: the manifest asks for administrator rights and names the system folder for the DLLs Windows probes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
