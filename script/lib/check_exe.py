#!/usr/bin/python3
"""Checks that each given Windows exe is a shippable program of the project.

It must be a GUI-subsystem PE that carries an application manifest (RT_MANIFEST 1), a version
resource and an icon group 1, and is hardened: ASLR (DYNAMIC_BASE with its relocations, not marked
as stripped of them, and HIGH_ENTROPY_VA on 64-bit), DEP (NX_COMPAT), no section both writable and
executable, and, where the exe still has its symbol table, the stack protector's guard linked in.

It loads DLLs from the system folder only, wherever it runs from (a user may have put a DLL beside
it): it imports, normally or delay-loaded, only Windows' known DLLs, which the loader takes from
the system folder whatever the search order (the Windows 7 list), and comctl32.dll only through
its manifest's Common-Controls dependency; and it names SetDefaultDllDirectories, which it looks
up to search the system folder only for every later load.

  --version X.Y.Z   the version resource must say this version
  --level LEVEL     the manifest's requestedExecutionLevel must be LEVEL (asInvoker,
                    requireAdministrator, highestAvailable)
  --stripped        no debug sections or symbols, and a debug link naming the symbol file
  --symbols DIR     with --stripped: the linked symbol file is in DIR and its checksum matches
  --dump            also prints what was found

Reads the PE with pefile (Debian's python3-pefile, seen by the system's /usr/bin/python3).
"""

import argparse
import os
import re
import struct
import sys
import zlib

import pefile

GUI_SUBSYSTEM = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
RT_ICON_GROUP = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
DYNAMIC_BASE = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"]
HIGH_ENTROPY_VA = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA"]
NX_COMPAT = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]
GUARD_CF = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_GUARD_CF"]
MEM_WRITE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"]
MEM_EXECUTE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]
BASERELOC = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]
RELOCS_STRIPPED = pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]
COFF_SYMBOL_SIZE = 18

# Windows 7's known DLLs (HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs), which
# the loader maps from the system folder whatever the search order, and ntdll.dll, which is in
# every process before anything is loaded. A DLL of any other name is searched for beside the exe
# first.
KNOWN_DLLS = {"advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll",
              "iertutil.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "lpk.dll", "msctf.dll",
              "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
              "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll",
              "urlmon.dll", "user32.dll", "usp10.dll", "wininet.dll", "wldap32.dll", "ws2_32.dll",
              "ntdll.dll"}
# Not a known DLL, but the manifest's dependency on this assembly makes the loader take it from
# the system's side-by-side store.
COMMON_CONTROLS = "comctl32.dll"
COMMON_CONTROLS_ASSEMBLY = b"Microsoft.Windows.Common-Controls"
SET_DEFAULT_DLL_DIRECTORIES = b"SetDefaultDllDirectories\0"

# A delay-load descriptor (ImgDelayDescr): attributes, then the RVAs of the DLL's name, its
# module handle, its import address and name tables, the bound and unload tables, a time stamp.
DELAY_DESCRIPTOR = struct.Struct("<8I")
DELAY_RVA_ATTRIBUTE = 1

# The guard variable of GCC's and Clang's stack protector, with and without the 32-bit
# leading underscore.
STACK_GUARD_SYMBOLS = {"__stack_chk_guard", "___stack_chk_guard"}


class Exe:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        self.pe = pefile.PE(data=self.data)
        header = self.pe.FILE_HEADER
        self.symbol_count = header.NumberOfSymbols
        self.symbol_table = header.PointerToSymbolTable
        self.string_table = self.symbol_table + COFF_SYMBOL_SIZE * self.symbol_count

    @property
    def is64(self):
        return self.pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS

    def _long_name(self, offset):
        start = self.string_table + offset
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def section_name(self, section):
        """The section's name; GNU ld stores names longer than 8 as /<offset in string table>."""
        name = section.Name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and self.symbol_table:
            return self._long_name(int(name[1:]))
        return name

    def section(self, name):
        for section in self.pe.sections:
            if self.section_name(section) == name:
                return section
        return None

    def symbols(self):
        """Names in the COFF symbol table (empty once stripped)."""
        names = set()
        for i in range(self.symbol_count):
            entry = self.data[self.symbol_table + COFF_SYMBOL_SIZE * i:
                              self.symbol_table + COFF_SYMBOL_SIZE * (i + 1)]
            if entry[:4] == b"\0\0\0\0":
                names.add(self._long_name(struct.unpack_from("<I", entry, 4)[0]))
            else:
                names.add(entry[:8].rstrip(b"\0").decode("ascii", "replace"))
        return names

    def imports(self):
        return [entry.dll.decode("ascii", "replace")
                for entry in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", [])]

    def _in_image(self, rva):
        return any(s.VirtualAddress <= rva < s.VirtualAddress + max(s.Misc_VirtualSize, s.SizeOfRawData)
                   for s in self.pe.sections)

    def _thunk_count(self, rva):
        """The entries of the delay-load name table at rva up to its null one, or 0 when it is not
        one: each is an ordinal or the RVA of a hint and name."""
        size = 8 if self.is64 else 4
        ordinal_flag = 1 << (size * 8 - 1)
        count = 0
        while count < 65536:
            try:
                entry = int.from_bytes(self.pe.get_data(rva + count * size, size), "little")
            except pefile.PEFormatError:
                return 0
            if entry == 0:
                return count
            if not entry & ordinal_flag and not self._in_image(entry):
                return 0
            count += 1
        return 0

    def _dll_name(self, rva):
        try:
            name = self.pe.get_string_at_rva(rva, 256)
        except pefile.PEFormatError:
            return None
        if not name or not all(0x21 <= c < 0x7F and c not in b"\\/:" for c in name):
            return None
        return name.decode("ascii")

    def delay_imports(self):
        """The DLLs of the delay-load descriptors. GNU ld leaves the delay-import directory empty,
        and the delay-load helper in the exe is handed its descriptor directly, so the sections
        are searched for them: a record with the RVA attribute whose name, handle and both tables
        lie in the image, whose name is a file name and whose name table is a well-formed one."""
        found = [entry.dll.decode("ascii", "replace")
                 for entry in getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
        for section in self.pe.sections:
            data = section.get_data()
            for offset in range(0, len(data) - DELAY_DESCRIPTOR.size + 1, 4):
                attributes, name, handle, iat, names = DELAY_DESCRIPTOR.unpack_from(data, offset)[:5]
                if attributes != DELAY_RVA_ATTRIBUTE or not all(
                        self._in_image(rva) for rva in (name, handle, iat, names)):
                    continue
                dll = self._dll_name(name)
                if dll and dll not in found and self._thunk_count(names):
                    found.append(dll)
        return found

    def resources(self):
        """{type id: set of name ids} for numeric types and names."""
        found = {}
        root = getattr(self.pe, "DIRECTORY_ENTRY_RESOURCE", None)
        for entry in root.entries if root else []:
            if entry.id is None:
                continue
            found[entry.id] = {e.id for e in entry.directory.entries if e.id is not None}
        return found

    def manifest(self):
        """The bytes of RT_MANIFEST 1, or b"" when there is none."""
        root = getattr(self.pe, "DIRECTORY_ENTRY_RESOURCE", None)
        for entry in root.entries if root else []:
            if entry.id != RT_MANIFEST:
                continue
            for name in entry.directory.entries:
                if name.id != 1:
                    continue
                for language in name.directory.entries:
                    data = language.data.struct
                    return self.pe.get_data(data.OffsetToData, data.Size)
        return b""

    def execution_level(self):
        """The manifest's requestedExecutionLevel, or None."""
        match = re.search(rb'requestedExecutionLevel\s+level="([^"]*)"', self.manifest())
        return match.group(1).decode("ascii", "replace") if match else None

    def version_strings(self):
        pairs = {}
        for info in getattr(self.pe, "FileInfo", []):
            for block in info:
                for table in getattr(block, "StringTable", []):
                    for key, value in table.entries.items():
                        pairs[key.decode("ascii", "replace")] = value.decode("utf-8", "replace")
        return pairs

    def debug_link(self):
        """(file name, CRC32) of the .gnu_debuglink section, or None."""
        section = self.section(".gnu_debuglink")
        if section is None:
            return None
        data = section.get_data()
        end = data.index(b"\0")
        crc_at = (end + 4) & ~3
        return data[:end].decode("ascii", "replace"), struct.unpack_from("<I", data, crc_at)[0]


def hardening_problems(exe):
    problems = []
    flags = exe.pe.OPTIONAL_HEADER.DllCharacteristics
    if not flags & DYNAMIC_BASE:
        problems.append("no DYNAMIC_BASE (ASLR)")
    elif not exe.pe.OPTIONAL_HEADER.DATA_DIRECTORY[BASERELOC].Size:
        problems.append("DYNAMIC_BASE without base relocations: the loader cannot move it")
    elif exe.pe.FILE_HEADER.Characteristics & RELOCS_STRIPPED:
        problems.append("DYNAMIC_BASE with IMAGE_FILE_RELOCS_STRIPPED: the loader cannot move it")
    if exe.is64 and not flags & HIGH_ENTROPY_VA:
        problems.append("no HIGH_ENTROPY_VA (64-bit ASLR)")
    if not flags & NX_COMPAT:
        problems.append("no NX_COMPAT (DEP)")
    for section in exe.pe.sections:
        if section.Characteristics & MEM_WRITE and section.Characteristics & MEM_EXECUTE:
            problems.append("section %s is writable and executable" % exe.section_name(section))
    if exe.symbol_count and not exe.symbols() & STACK_GUARD_SYMBOLS:
        problems.append("no stack protector guard (__stack_chk_guard) linked in")
    return problems


def dll_search_problems(exe):
    problems = []
    common_controls = COMMON_CONTROLS_ASSEMBLY in exe.manifest()
    unknown = []
    for dll in exe.imports():
        name = dll.lower()
        if name == COMMON_CONTROLS and not common_controls:
            problems.append("imports %s without the manifest's Common-Controls dependency" % dll)
        elif name not in KNOWN_DLLS and name != COMMON_CONTROLS:
            unknown.append(dll)
    unknown += [d + " (delay-loaded)" for d in exe.delay_imports() if d.lower() not in KNOWN_DLLS]
    if unknown:
        problems.append("imports DLLs that are not known DLLs: " + ", ".join(unknown))
    if SET_DEFAULT_DLL_DIRECTORIES not in exe.data:
        problems.append("never names SetDefaultDllDirectories: later loads search its own folder")
    return problems


def stripped_problems(exe, symbols_dir):
    problems = []
    debug = [exe.section_name(s) for s in exe.pe.sections
             if exe.section_name(s).startswith(".debug")]
    if debug:
        problems.append("not stripped: " + ", ".join(debug))
    if exe.symbol_count:
        problems.append("not stripped: %d symbols" % exe.symbol_count)
    link = exe.debug_link()
    if link is None:
        problems.append("no debug link to its symbol file")
    elif symbols_dir is not None:
        name, crc = link
        path = os.path.join(symbols_dir, name)
        try:
            with open(path, "rb") as f:
                actual = zlib.crc32(f.read())
        except OSError:
            problems.append("the linked symbol file %s is missing" % path)
        else:
            if actual != crc:
                problems.append("symbol file %s has CRC %08x, the exe links to %08x"
                                % (path, actual, crc))
    return problems


def check(path, args):
    exe = Exe(path)
    problems = []
    if exe.pe.OPTIONAL_HEADER.Subsystem != GUI_SUBSYSTEM:
        problems.append("subsystem %d, not Windows GUI" % exe.pe.OPTIONAL_HEADER.Subsystem)
    res = exe.resources()
    if 1 not in res.get(RT_MANIFEST, set()):
        problems.append("no RT_MANIFEST 1")
    if not res.get(RT_VERSION):
        problems.append("no RT_VERSION")
    if 1 not in res.get(RT_ICON_GROUP, set()):
        problems.append("no RT_GROUP_ICON 1")
    problems += dll_search_problems(exe)
    if args.level and exe.execution_level() != args.level:
        problems.append("requestedExecutionLevel %r, expected %r" % (exe.execution_level(), args.level))
    strings = exe.version_strings()
    if args.version and strings.get("FileVersion") != args.version:
        problems.append("FileVersion %r, expected %r" % (strings.get("FileVersion"), args.version))
    problems += hardening_problems(exe)
    if args.stripped:
        problems += stripped_problems(exe, args.symbols)

    if args.dump:
        flags = exe.pe.OPTIONAL_HEADER.DllCharacteristics
        names = [n for n, bit in (("DYNAMIC_BASE", DYNAMIC_BASE), ("HIGH_ENTROPY_VA", HIGH_ENTROPY_VA),
                                  ("NX_COMPAT", NX_COMPAT), ("GUARD_CF", GUARD_CF)) if flags & bit]
        print("%s: %s, %d bytes, imports %s" % (path, "PE32+" if exe.is64 else "PE32",
                                                len(exe.data), ", ".join(exe.imports())))
        if exe.delay_imports():
            print("  delay-loads %s" % ", ".join(exe.delay_imports()))
        print("  DllCharacteristics %s" % " ".join(names))
        print("  sections %s" % " ".join(exe.section_name(s) for s in exe.pe.sections))
        for type_id in sorted(res):
            print("  %-14s %s" % (pefile.RESOURCE_TYPE.get(type_id, str(type_id)),
                                  ", ".join(str(n) for n in sorted(res[type_id]))))
        for key, value in strings.items():
            print("  %-16s %s" % (key, value))
        if exe.debug_link():
            print("  debug link %s (CRC %08x)" % exe.debug_link())
        print("  requestedExecutionLevel %s" % exe.execution_level())
    for problem in problems:
        print("%s: %s" % (path, problem), file=sys.stderr)
    return not problems


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the project's Windows programs.")
    parser.add_argument("--dump", action="store_true")
    parser.add_argument("--version")
    parser.add_argument("--level")
    parser.add_argument("--stripped", action="store_true")
    parser.add_argument("--symbols")
    parser.add_argument("exes", nargs="+")
    args = parser.parse_args(argv)
    ok = True
    for path in args.exes:
        try:
            ok = check(path, args) and ok
        except (OSError, pefile.PEFormatError, ValueError, struct.error) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
