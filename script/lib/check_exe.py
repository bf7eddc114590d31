#!/usr/bin/env python3
"""Checks that each given Windows exe is a shippable program of the project.

It must be a GUI-subsystem PE that carries an application manifest (RT_MANIFEST 1), a version
resource and an icon group 1, and imports only DLLs that come with Windows. With --dump it also
prints the resources found and the version strings. Standard library only.
"""

import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
TYPE_NAMES = {1: "RT_CURSOR", 2: "RT_BITMAP", RT_ICON: "RT_ICON", 4: "RT_MENU", 5: "RT_DIALOG",
              6: "RT_STRING", 12: "RT_GROUP_CURSOR", RT_GROUP_ICON: "RT_GROUP_ICON",
              RT_VERSION: "RT_VERSION", RT_MANIFEST: "RT_MANIFEST"}
GUI_SUBSYSTEM = 2

# DLLs every supported Windows has; anything else would have to ship next to the exe.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll",
               "comctl32.dll", "comdlg32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
               "ntdll.dll", "ws2_32.dll", "shlwapi.dll", "uxtheme.dll", "dwmapi.dll",
               "version.dll", "imm32.dll", "winmm.dll", "bcrypt.dll", "psapi.dll",
               "uiautomationcore.dll", "shcore.dll", "crypt32.dll", "secur32.dll"}


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        n_sections, = struct.unpack_from("<H", data, pe + 6)
        opt_size, = struct.unpack_from("<H", data, pe + 20)
        opt = pe + 24
        magic, = struct.unpack_from("<H", data, opt)
        self.is64 = magic == 0x20B
        self.subsystem, = struct.unpack_from("<H", data, opt + 68)
        dirs = opt + (112 if self.is64 else 96)
        self.dirs = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(16)]
        self.sections = []
        sec = opt + opt_size
        for i in range(n_sections):
            vsize, vaddr, rsize, raddr = struct.unpack_from("<IIII", data, sec + 40 * i + 8)
            self.sections.append((vaddr, max(vsize, rsize), raddr))

    def offset(self, rva):
        for vaddr, size, raddr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raddr
        raise ValueError("RVA %#x outside every section" % rva)

    def cstring(self, rva):
        off = self.offset(rva)
        return self.data[off:self.data.index(b"\0", off)].decode("ascii", "replace")

    def imports(self):
        rva, size = self.dirs[1]
        names = []
        if not rva:
            return names
        off = self.offset(rva)
        while True:
            entry = struct.unpack_from("<IIIII", self.data, off)
            if not any(entry):
                return names
            names.append(self.cstring(entry[3]))
            off += 20

    def resources(self):
        """{type id: {name id: [data bytes per language]}} for numeric types and names."""
        rva, _ = self.dirs[2]
        if not rva:
            return {}
        base = self.offset(rva)

        def entries(off):
            named, ids = struct.unpack_from("<HH", self.data, off + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, off + 16 + 8 * i)
                yield name, target

        result = {}
        for type_id, type_target in entries(base):
            names = result.setdefault(type_id, {})
            for name_id, name_target in entries(base + (type_target & 0x7FFFFFFF)):
                blobs = names.setdefault(name_id, [])
                for _, lang_target in entries(base + (name_target & 0x7FFFFFFF)):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + lang_target)
                    off = self.offset(data_rva)
                    blobs.append(self.data[off:off + data_size])
        return result


def version_strings(blob):
    """Key/value pairs of a VS_VERSIONINFO's StringFileInfo (UTF-16 strings)."""
    text = blob.decode("utf-16-le", "replace")
    pairs = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "OriginalFilename",
                "ProductName", "ProductVersion"):
        at = text.find(key + "\0")
        if at < 0:
            continue
        rest = text[at + len(key) + 1:].lstrip("\0")
        pairs[key] = rest[:rest.find("\0")]
    return pairs


def check(path, dump):
    with open(path, "rb") as f:
        pe = Pe(f.read())
    problems = []
    if pe.subsystem != GUI_SUBSYSTEM:
        problems.append("subsystem %d, not Windows GUI" % pe.subsystem)
    res = pe.resources()
    if 1 not in res.get(RT_MANIFEST, {}):
        problems.append("no RT_MANIFEST 1")
    if not res.get(RT_VERSION):
        problems.append("no RT_VERSION")
    if 1 not in res.get(RT_GROUP_ICON, {}):
        problems.append("no RT_GROUP_ICON 1")
    foreign = [d for d in pe.imports() if d.lower() not in SYSTEM_DLLS]
    if foreign:
        problems.append("imports non-system DLLs: " + ", ".join(foreign))
    if dump:
        print("%s: %s, imports %s" % (path, "PE32+" if pe.is64 else "PE32",
                                       ", ".join(pe.imports())))
        for type_id in sorted(res):
            print("  %-14s %s" % (TYPE_NAMES.get(type_id, str(type_id)),
                                  ", ".join(str(n) for n in sorted(res[type_id]))))
        for blob in res.get(RT_VERSION, {}).get(1, []):
            for key, value in version_strings(blob).items():
                print("  %-16s %s" % (key, value))
    for problem in problems:
        print("%s: %s" % (path, problem), file=sys.stderr)
    return not problems


def main(argv):
    dump = "--dump" in argv
    paths = [a for a in argv if a != "--dump"]
    if not paths:
        print("usage: check_exe.py [--dump] program.exe...", file=sys.stderr)
        return 2
    ok = True
    for path in paths:
        try:
            ok = check(path, dump) and ok
        except (OSError, ValueError, struct.error) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
