#!/usr/bin/env python3
"""Checks that every source of the project compiles in MSVC's dialect, the nearest this
machine comes to the Visual Studio build (there is no MSVC here):

  - CMake configures with an MSVC-like compiler, as the Visual Studio route runs it (tests off)
    and with the tests, so it takes the project's MSVC branches and flags (/W4 /permissive- /WX);
  - Clang in MSVC's dialect (clang-cl, --target=i686-pc-windows-msvc and x86_64-pc-windows-msvc:
    _MSC_VER, no __GNUC__, Microsoft's language rules) compiles every C++ source of the project,
    the tests' too, syntax only (/Zs), with the flags CMake gave it, refusing GNU extensions;
  - no source, nor any header of the project it includes, spells what clang-cl takes and MSVC
    does not: inline assembly (__asm__, asm, __asm) and GNU extensions (__attribute__,
    __builtin_..., __extension__, __typeof__, __PRETTY_FUNCTION__, __int128);
  - every resource script compiles with llvm-rc, which reads them as rc.exe does.

MinGW-w64's headers stand in for the Windows SDK's and LLVM's C++ library for MSVC's
(cmake/msvc-dialect.cmake). Nothing is linked or run, and MSVC's own headers, libraries and
compiler are not used: what only they would reject is not caught.

  script/lib/msvc_dialect_check.py [--jobs N]

It first checks itself on a fixture with one fault of each kind, so that a check that lets
everything through cannot pass for one that found nothing wrong.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARCHS = {"x86": "i686", "x64": "x86_64"}
# What clang-cl accepts in MSVC's dialect and MSVC does not: GNU spellings, and inline assembly
# (GNU's in any form, MSVC's own on x64). Clang's intrin.h is written in GNU inline assembly, so
# the compiler cannot refuse it for every file; it is looked for in the project's files instead.
NOT_MSVC = re.compile(
    r"\b(__attribute__|__builtin_\w+|__extension__|__typeof__|__PRETTY_FUNCTION__|__int128"
    r"|__asm__|__asm|asm)\b")
INCLUDED = re.compile(r"^Note: including file:\s*(.*)$")
# Comments, and string and character literals, whose words are not code.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)

# One fault of each kind the check must refuse; each line alone makes a fixture.
FIXTURE_FAULTS = {
    "GNU inline assembly": 'int f(int x) { __asm__("nop"); return x; }',
    "a GNU attribute": "__attribute__((noinline)) int f(int x) { return x; }",
    "a GNU builtin": "int f(int x) { return __builtin_popcount(x); }",
    "a GNU statement expression": "int f(int x) { return ({ x; }); }",
    "a variable-length array": "int f(int x) { int a[x]; a[0] = x; return a[0]; }",
}


def configure(build, arch, tests):
    """Configures build afresh with the MSVC-dialect toolchain; returns its compile commands."""
    # A cache would keep the flags of a toolchain file since changed.
    shutil.rmtree(build, ignore_errors=True)
    command = ["cmake", "-S", ROOT, "-B", build, "-G", "Ninja",
               "--toolchain", os.path.join(ROOT, "cmake", "msvc-dialect-%s.cmake" % arch),
               "-DRT_WARNINGS_AS_ERRORS=ON", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
               "-DRT_BUILD_TESTS=" + ("ON" if tests else "OFF")]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("CMake did not configure %s:\n%s%s" % (build, done.stdout, done.stderr))
    with open(os.path.join(build, "compile_commands.json")) as db:
        return json.load(db)


def is_ours(path):
    return path.startswith(ROOT + "/")


def syntax_only(entry):
    """The entry's command, checking syntax only and listing the headers it reads."""
    words = shlex.split(entry["command"])
    kept = [w for w in words
            if not w.startswith(("/Fo", "/Fd", "-Fo", "-Fd")) and w not in ("-c", "/c", "-Zi", "/Zi")]
    return kept[:1] + ["/Zs", "/showIncludes"] + kept[1:]


def not_msvc_spellings(path):
    """The spellings in a file's code that MSVC does not take, as (line, spelling)."""
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    # Blanked rather than dropped, so that line numbers stay.
    code = NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    return [(code.count("\n", 0, m.start()) + 1, m.group(1)) for m in NOT_MSVC.finditer(code)]


def check_source(entry):
    """Compiles one C++ entry; returns (file, faults, headers of the project it read)."""
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    done = subprocess.run(syntax_only(entry), cwd=entry["directory"], capture_output=True,
                          text=True)
    headers, said = set(), []
    for line in (done.stdout + done.stderr).splitlines():
        included = INCLUDED.match(line)
        if included:
            header = os.path.normpath(included.group(1).strip())
            if is_ours(header):
                headers.add(header)
        elif line.strip():
            said.append(line)
    faults = []
    if done.returncode != 0 or said:
        faults.append("\n".join(said) or "exit %d" % done.returncode)
    return path, faults, headers


def check_resource(entry):
    """Compiles one resource script with llvm-rc (its INCLUDE, as rc.exe's, the stand-in SDK)."""
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    triple = "i686-w64-mingw32" if "i686-pc-windows-msvc" in entry["command"] else "x86_64-w64-mingw32"
    environment = dict(os.environ, INCLUDE="/usr/%s/include" % triple)
    done = subprocess.run(shlex.split(entry["command"]), cwd=entry["directory"],
                          capture_output=True, text=True, env=environment)
    return path, ([done.stdout + done.stderr] if done.returncode != 0 else []), set()


def check_entries(entries, jobs):
    """Checks each entry; returns {file: [faults]} and the project's files they read."""
    faults, read = {}, set()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        work = [pool.submit(check_resource if e["file"].endswith(".rc") else check_source, e)
                for e in entries]
        for done in work:
            path, found, headers = done.result()
            read.add(path)
            read |= headers
            if found:
                faults.setdefault(path, []).extend(found)
    return faults, read


def check_itself(entry):
    """Each fault of the fixture must be refused with the flags of a real source."""
    missed = []
    with tempfile.TemporaryDirectory() as folder:
        for name, line in FIXTURE_FAULTS.items():
            fixture = os.path.join(folder, "fixture.cpp")
            with open(fixture, "w") as out:
                out.write(line + "\n")
            words = shlex.split(entry["command"])
            fake = dict(entry, command=shlex.join(words[:words.index("--") + 1] + [fixture])
                        if "--" in words else shlex.join(words[:-1] + [fixture]), file=fixture)
            _, faults, _ = check_source(fake)
            if not faults and not not_msvc_spellings(fixture):
                missed.append(name)
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    for tool in ("clang-cl", "clang-cl-14"):
        if shutil.which(tool):
            break
    else:
        print("msvc-dialect: no clang-cl (Debian's clang)", file=sys.stderr)
        return 1

    started = time.monotonic()
    failed = False
    counts = []
    for name, arch in ARCHS.items():
        build = os.path.join(ROOT, "build", "msvc-dialect-" + name)
        entries = configure(build, arch, tests=True)
        programs = configure(build + "-programs", arch, tests=False)
        known = {e["file"] for e in entries}
        entries += [e for e in programs if e["file"] not in known]
        ours = [e for e in entries
                if e["file"].endswith(".rc")
                or (is_ours(os.path.normpath(os.path.join(e["directory"], e["file"])))
                    and e["file"].endswith((".cpp", ".cc", ".c")))]

        missed = check_itself(next(e for e in ours if e["file"].endswith("error_text.cpp")))
        if missed:
            print("msvc-dialect %s: the check let through %s" % (name, ", ".join(missed)))
            failed = True

        faults, read = check_entries(ours, args.jobs)
        # The check's own stand-in header spells GNU attributes for the headers it mends.
        skipped = (os.path.join(ROOT, "build") + "/", os.path.join(ROOT, "cmake", "msvc-dialect") + "/")
        for path in sorted(p for p in read if not p.startswith(skipped)):
            for line, spelling in not_msvc_spellings(path):
                faults.setdefault(path, []).append(
                    "%s:%d: MSVC does not take %s" % (path, line, spelling))
        for path in sorted(faults):
            print("==> %s (%s)" % (os.path.relpath(path, ROOT), name))
            for fault in faults[path]:
                print(fault)
        failed = failed or bool(faults)
        sources = sum(1 for e in ours if not e["file"].endswith(".rc"))
        counts.append("%s: %d sources, %d resource scripts, %d failed" %
                      (name, sources, len(ours) - sources, len(faults)))
    print("msvc-dialect: %s (%.1f s)" % ("; ".join(counts), time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
