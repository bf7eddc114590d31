#!/usr/bin/env python3
"""Checks that every source of the project compiles in MSVC's dialect, the nearest this
machine comes to the Visual Studio build (there is no MSVC here):

  - CMake configures with an MSVC-like compiler, as the Visual Studio route runs it (tests off)
    and with the tests, so it takes the project's MSVC branches and flags (/W4 /permissive- /WX);
  - Clang in MSVC's dialect (clang-cl, --target=i686-pc-windows-msvc and x86_64-pc-windows-msvc:
    _MSC_VER, no __GNUC__, Microsoft's language rules) compiles every C++ source of the project,
    the tests' too, syntax only (/Zs), with the flags CMake gave it, refusing GNU extensions
    (the system's and GoogleTest's headers precompiled once for each set of flags);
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
import hashlib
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

# The headers that most sources include, parsed once for each set of flags into a precompiled
# header (clang-cl's /Yc and /Yu), the same ones the Windows builds precompile: they were most
# of a source's time here. Test code (built with GoogleTest) takes the test code's. Each source
# is still checked in MSVC's dialect whole; the lint parses each file with its own includes.
SHIPPED_CODE_HEADER = os.path.join(ROOT, "cmake", "precompiled_headers.h")
TEST_CODE_HEADER = os.path.join(ROOT, "cmake", "precompiled_test_headers.h")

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


def compiler_flags(entry):
    """The entry's compiler and its flags, without its outputs, debug information and input."""
    words = shlex.split(entry["command"])
    if "--" in words:
        words = words[:words.index("--")]
    else:
        words = words[:-1]
    return [w for w in words
            if not w.startswith(("/Fo", "/Fd", "-Fo", "-Fd")) and w not in ("-c", "/c", "-Zi", "/Zi")]


def headers_key(entry):
    """Sources with the same key can share a precompiled header: all flags but the project's
    own include folders, which none of the shared headers is found in."""
    return tuple(w for w in compiler_flags(entry) if not w.startswith(("-I", "/I")))


def make_precompiled_headers(entries, folder, jobs):
    """A precompiled header for each set of flags among entries: {key: (header, pch)}, and the
    faults of those that could not be made (their sources are then checked without one)."""
    groups = {}
    for entry in entries:
        groups.setdefault(headers_key(entry), entry)
    os.makedirs(folder, exist_ok=True)

    def make(key, entry):
        name = hashlib.sha1("\0".join(key).encode()).hexdigest()[:12]
        header = TEST_CODE_HEADER if "-DGTEST_HAS_PTHREAD=0" in key else SHIPPED_CODE_HEADER
        stub = os.path.join(folder, name + ".cpp")
        with open(stub, "w") as out:
            out.write('#include "%s"\n' % header)
        pch = os.path.join(folder, name + ".pch")
        done = subprocess.run(compiler_flags(entry) + [
            "/c", "/Yc" + header, "/Fp" + pch, "/Fo" + os.path.join(folder, name + ".obj"),
            "--", stub], cwd=entry["directory"], capture_output=True, text=True)
        if done.returncode != 0:
            return key, None, "%s: the precompiled header did not build:\n%s%s" % (
                header, done.stdout, done.stderr)
        return key, (header, pch), None

    made, faults = {}, []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for key, result, fault in pool.map(lambda item: make(*item), groups.items()):
            if result:
                made[key] = result
            else:
                faults.append(fault)
    return made, faults


def syntax_only(entry, precompiled=None):
    """The entry's command, checking syntax only and listing the headers it reads."""
    words = compiler_flags(entry)
    file = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    uses = []
    if precompiled and headers_key(entry) in precompiled:
        header, pch = precompiled[headers_key(entry)]
        uses = ["/Yu" + header, "/Fp" + pch, "/FI" + header]
    return words[:1] + ["/Zs", "/showIncludes"] + words[1:] + uses + ["--", file]


def not_msvc_spellings(path):
    """The spellings in a file's code that MSVC does not take, as (line, spelling)."""
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    # Blanked rather than dropped, so that line numbers stay.
    code = NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    return [(code.count("\n", 0, m.start()) + 1, m.group(1)) for m in NOT_MSVC.finditer(code)]


def check_source(entry, precompiled=None):
    """Compiles one C++ entry; returns (file, faults, headers of the project it read)."""
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    done = subprocess.run(syntax_only(entry, precompiled), cwd=entry["directory"],
                          capture_output=True, text=True)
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


def check_entries(entries, jobs, precompiled):
    """Checks each entry; returns {file: [faults]} and the project's files they read."""
    faults, read = {}, set()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        work = [pool.submit(check_resource, e) if e["file"].endswith(".rc")
                else pool.submit(check_source, e, precompiled) for e in entries]
        for done in work:
            path, found, headers = done.result()
            read.add(path)
            read |= headers
            if found:
                faults.setdefault(path, []).extend(found)
    return faults, read


def check_itself(entry, precompiled):
    """Each fault of the fixture must be refused with the flags of a real source, and its
    precompiled header."""
    missed = []
    with tempfile.TemporaryDirectory() as folder:
        for name, line in FIXTURE_FAULTS.items():
            fixture = os.path.join(folder, "fixture.cpp")
            with open(fixture, "w") as out:
                out.write(line + "\n")
            words = shlex.split(entry["command"])
            fake = dict(entry, command=shlex.join(words[:words.index("--") + 1] + [fixture])
                        if "--" in words else shlex.join(words[:-1] + [fixture]), file=fixture)
            _, faults, _ = check_source(fake, precompiled)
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

        sources = [e for e in ours if not e["file"].endswith(".rc")]
        precompiled, unmade = make_precompiled_headers(sources, os.path.join(build, "pch"),
                                                       args.jobs)
        for fault in unmade:
            print("msvc-dialect %s: %s" % (name, fault))
            failed = True

        missed = check_itself(next(e for e in ours if e["file"].endswith("error_text.cpp")),
                              precompiled)
        if missed:
            print("msvc-dialect %s: the check let through %s" % (name, ", ".join(missed)))
            failed = True

        faults, read = check_entries(ours, args.jobs, precompiled)
        # Made for this run alone: the next one configures afresh.
        shutil.rmtree(os.path.join(build, "pch"), ignore_errors=True)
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
        counts.append("%s: %d sources, %d resource scripts, %d failed" %
                      (name, len(sources), len(ours) - len(sources), len(faults)))
    print("msvc-dialect: %s (%.1f s)" % ("; ".join(counts), time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
