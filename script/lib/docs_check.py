#!/usr/bin/env python3
"""Checks that README.md and docs/ say only what is so:
  - every relative link resolves, and every #anchor names a heading of its page;
  - every repository path they name (script/..., tests/..., ...) exists;
  - every preset they name is one of CMakePresets.json;
  - every CTest label they name is one of the built preset's (ctest --print-labels);
  - every `ctest -R PATTERN` they give selects at least one test;
  - every command block marked <!-- docs-check: quick --> runs and exits 0;
  - every fenced block marked <!-- docs-check: excerpt PATH --> stands in that file as it is
    quoted, line for line (a line "// ..." skips one or more lines of the file);
  - every picture in docs/pictures/ is what its source there makes (script/lib/pictures.py) and
    is shown by a page.

  script/lib/docs_check.py --preset PRESET    the preset whose build answers for labels and tests

It first checks itself on a small fixture with one fault of each kind, so that a check that
finds nothing cannot pass for one that found everything right.
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402  (script/lib/pictures.py)

QUICK_MARK = "<!-- docs-check: quick -->"
EXCERPT_MARK = re.compile(r"^<!-- docs-check: excerpt (\S+) -->$")
ELISION = "// ..."
QUICK_TIMEOUT = 300  # seconds for one quick command
TOP_FOLDERS = ("script", "tests", "runtime", "racetest", "dirwatch", "cmake", "bench", "docs",
               "win32", "uninstaller", ".ci")
# Names in backticks that look like presets under the project's scheme, old names included,
# so that a stale one is caught too.
PRESET_SHAPE = re.compile(r"^(x86|x64|native|fuzz|clang|release)(-[a-z0-9]+)*$")
LINK = re.compile(r"!?\[(?:[^\]]*)\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`([^`]+)`")
PATH = re.compile(r"(?<![\w./-])((?:%s)/[\w./-]*)" % "|".join(re.escape(f) for f in TOP_FOLDERS))


def slug(heading):
    """The anchor a heading gets: lower case, punctuation dropped, spaces made dashes."""
    text = CODE_SPAN.sub(r"\1", heading.strip()).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


class Page:
    """One Markdown page split into prose lines, code lines, headings and quick blocks."""

    def __init__(self, path, text):
        self.path = path
        self.prose = []  # (line number, text without code spans' insides)
        self.code = []  # (line number, text): code blocks and inline code spans
        self.tables = []  # (header cells, rows of cells), from the prose
        self.anchors = set()
        self.quick = []  # (line number, command)
        self.excerpts = []  # (line number, quoted path, lines)
        self.links = []  # (line number, target)
        self._parse(text.splitlines())

    def _parse(self, lines):
        fenced = False
        in_code_block = False  # an indented block
        after_break = True  # the line before was blank, or a whole HTML comment
        quick_pending = False
        excerpt_pending = None  # the path named by an excerpt mark just before
        excerpt = None  # the excerpt being read: (line number, path, lines)
        table = None
        for number, line in enumerate(lines, 1):
            stripped = line.strip()
            if stripped.startswith("```"):
                fenced = not fenced
                quick_pending = quick_pending and fenced
                if fenced and excerpt_pending:
                    # A block inside a list item is indented with it: that is not the code's.
                    excerpt = (number, excerpt_pending, [], len(line) - len(line.lstrip()))
                elif not fenced and excerpt is not None:
                    self.excerpts.append(excerpt[:3])
                    excerpt = None
                excerpt_pending = None
                continue
            if excerpt is not None:
                indent = excerpt[3]
                kept = line[indent:] if line[:indent].strip() == "" else line.lstrip()
                excerpt[2].append(kept.rstrip())
                continue
            indented = line.startswith(("    ", "\t"))
            if fenced or (indented and (after_break or in_code_block) and table is None):
                in_code_block = not fenced
                self.code.append((number, stripped))
                if quick_pending and stripped:
                    self.quick.append((number, stripped))
                continue
            if in_code_block and not stripped:
                continue
            in_code_block = False
            quick_pending = stripped == QUICK_MARK
            mark = EXCERPT_MARK.match(stripped)
            excerpt_pending = mark.group(1) if mark else None
            after_break = not stripped or (stripped.startswith("<!--") and stripped.endswith("-->"))
            heading = re.match(r"^#{1,6}\s+(.*)$", line)
            if heading:
                self.anchors.add(slug(heading.group(1)))
            for span in CODE_SPAN.findall(line):
                self.code.append((number, span))
            self.prose.append((number, CODE_SPAN.sub("``", line)))
            if stripped.startswith("|"):
                cells = [c.strip() for c in stripped.strip("|").split("|")]
                if table is None:
                    table = (cells, [])
                    self.tables.append(table)
                elif not all(re.fullmatch(r":?-+:?", c) for c in cells):
                    table[1].append((number, cells))
            else:
                table = None


class Checker:
    def __init__(self, root, presets, labels, selects, run_quick=True, verbose=True):
        self.root = root
        self.verbose = verbose
        self.presets = presets  # set of preset names
        self.labels = labels  # function () -> set of labels
        self.selects = selects  # function (pattern) -> number of tests
        self.run_quick = run_quick
        self.faults = []
        self.pages = {}
        self._labels = None

    def fault(self, page, number, text):
        self.faults.append("%s:%d: %s" % (os.path.relpath(page.path, self.root), number, text))

    def load(self):
        paths = [os.path.join(self.root, "README.md")]
        for folder, _, files in os.walk(os.path.join(self.root, "docs")):
            paths += [os.path.join(folder, f) for f in sorted(files) if f.endswith(".md")]
        for path in paths:
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    self.pages[os.path.normpath(path)] = Page(path, f.read())

    def label_set(self):
        if self._labels is None:
            self._labels = self.labels()
        return self._labels

    def check_links(self, page):
        for number, line in page.prose:
            for target in LINK.findall(line):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue  # http:, https:, mailto:: not checked here
                file_part, _, anchor = target.partition("#")
                path = os.path.normpath(os.path.join(os.path.dirname(page.path), file_part)) \
                    if file_part else os.path.normpath(page.path)
                if not os.path.exists(path):
                    self.fault(page, number, "link to a missing file: %s" % target)
                    continue
                if anchor:
                    other = self.pages.get(path)
                    if other is None:
                        self.fault(page, number, "anchor into a page not checked: %s" % target)
                    elif anchor not in other.anchors:
                        self.fault(page, number, "no heading for the anchor: %s" % target)

    def check_names(self, page):
        for number, code in page.code:
            for path in PATH.findall(code):
                path = path.rstrip(".")
                if "<" in path or "*" in path:
                    continue
                if not os.path.exists(os.path.join(self.root, path)):
                    self.fault(page, number, "no such file or folder: %s" % path)
            if PRESET_SHAPE.match(code) and code not in self.presets:
                self.fault(page, number, "no such preset: %s" % code)
            try:
                words = shlex.split(code, comments=True)
            except ValueError:
                words = code.split()
            self.check_command(page, number, words)
        for header, rows in page.tables:
            if header and header[0] == "Label":
                for number, row in rows:
                    for label in CODE_SPAN.findall(row[0]) or [row[0]]:
                        self.check_label(page, number, label)

    def check_command(self, page, number, words):
        for i, word in enumerate(words):
            following = words[i + 1] if i + 1 < len(words) else None
            if word.startswith("--preset="):
                self.check_preset(page, number, word.split("=", 1)[1])
            elif word == "--preset" and following:
                self.check_preset(page, number, following)
            elif word == "-L" and following:
                self.check_label(page, number, following)
            elif word == "-R" and following and "ctest" in words:
                if self.selects(following) == 0:
                    self.fault(page, number, "ctest -R %s selects no test" % following)
            elif word in ("script/test", "./script/test"):
                for argument in words[i + 1:]:
                    if argument.startswith("-"):
                        break
                    self.check_preset(page, number, argument)

    def check_preset(self, page, number, name):
        if name not in self.presets:
            self.fault(page, number, "no such preset: %s" % name)

    def check_label(self, page, number, label):
        if label not in self.label_set():
            self.fault(page, number, "no test has the label %s" % label)

    def check_excerpts(self, page):
        for number, path, lines in page.excerpts:
            where = os.path.join(self.root, path)
            if not os.path.isfile(where):
                self.fault(page, number, "excerpt of a missing file: %s" % path)
                continue
            with open(where, encoding="utf-8") as f:
                source = [line.rstrip() for line in f.read().splitlines()]
            if not lines or not excerpt_found(lines, source):
                self.fault(page, number, "excerpt differs from %s: quote the code as it stands"
                           % path)

    def check_pictures(self):
        folder = os.path.join(self.root, "docs", "pictures")
        if not os.path.isdir(folder):
            return
        for fault in pictures.check(folder):
            self.faults.append("docs/pictures: %s" % fault)
        shown = set()
        for page in self.pages.values():
            for _, line in page.prose:
                for target in LINK.findall(line):
                    path = target.partition("#")[0]
                    if path and not re.match(r"^[a-z][a-z0-9+.-]*:", path):
                        shown.add(os.path.normpath(os.path.join(os.path.dirname(page.path),
                                                                path)))
        for name in sorted(os.listdir(folder)):
            if name.endswith(".svg") and os.path.join(folder, name) not in shown:
                self.faults.append("docs/pictures/%s is shown by no page" % name)

    def check_quick(self, page):
        for number, command in page.quick:
            if self.verbose:
                print("  quick command (%s:%d): %s" % (os.path.relpath(page.path, self.root), number,
                                                       command), flush=True)
            try:
                result = subprocess.run(["bash", "-c", command], cwd=self.root,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        timeout=QUICK_TIMEOUT, check=False)
            except subprocess.TimeoutExpired:
                self.fault(page, number, "quick command still running after %d s: %s"
                           % (QUICK_TIMEOUT, command))
                continue
            if result.returncode != 0:
                output = result.stdout.decode(errors="replace").rstrip()
                self.fault(page, number, "quick command failed (exit %d): %s\n%s"
                           % (result.returncode, command, output[-3000:]))

    def run(self):
        self.load()
        if not self.pages:
            self.faults.append("no README.md and no docs/*.md to check")
        for page in self.pages.values():
            self.check_links(page)
            self.check_names(page)
            self.check_excerpts(page)
            if self.run_quick:
                self.check_quick(page)
        self.check_pictures()
        return self.faults


def excerpt_found(lines, source):
    """Whether lines stand in source as quoted: each run between "// ..." lines consecutively,
    the runs in order, at least one line of source skipped at each "// ...", and every line of
    source indented by the same amount more than its quote (so a quote may drop a common
    indentation)."""
    runs, run = [], []
    for line in lines:
        if line.strip() == ELISION:
            runs.append(run)
            run = []
        else:
            run.append(line)
    runs.append(run)

    def matches(at, lines_of_run, indent):
        if at + len(lines_of_run) > len(source):
            return False
        for quoted, actual in zip(lines_of_run, source[at:at + len(lines_of_run)]):
            if quoted == "" and actual == "":
                continue
            if actual != indent + quoted:
                return False
        return True

    first = next((line for line in runs[0] if line), None)
    if first is None:
        return False
    for start in range(len(source)):
        actual = source[start]
        if not actual.endswith(first) or actual[:len(actual) - len(first)].strip():
            continue
        indent = actual[:len(actual) - len(first)]
        position = start - runs[0].index(first)
        if position < 0 or not matches(position, runs[0], indent):
            continue
        position += len(runs[0])
        for later in runs[1:]:
            position += 1  # an elision stands for one line at least
            while position < len(source) and not matches(position, later, indent):
                position += 1
            if position >= len(source):
                break
            position += len(later)
        else:
            return True
    return False


def preset_names(root):
    with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as f:
        presets = json.load(f)
    names = set()
    for kind in ("configurePresets", "buildPresets", "testPresets"):
        names |= {p["name"] for p in presets.get(kind, []) if not p.get("hidden")}
    return names


def ctest(root, preset, *arguments):
    result = subprocess.run(["ctest", "--preset", preset] + list(arguments), cwd=root,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    return result.returncode, result.stdout.decode(errors="replace")


def built_labels(root, preset):
    code, output = ctest(root, preset, "--print-labels")
    if code != 0:
        sys.exit("docs check: ctest --preset %s --print-labels failed:\n%s" % (preset, output))
    lines = output.splitlines()
    if "All Labels:" not in [line.strip() for line in lines]:
        return set()
    start = [line.strip() for line in lines].index("All Labels:")
    return {line.strip() for line in lines[start + 1:] if line.strip()}


def selected_tests(root, preset, pattern):
    code, output = ctest(root, preset, "-N", "-R", pattern)
    found = re.search(r"Total Tests:\s*(\d+)", output)
    return int(found.group(1)) if code == 0 and found else 0


FIXTURE = {
    "README.md": """# Title
[good](docs/a.md#second-part) [bad file](docs/missing.md) [bad anchor](docs/a.md#nowhere)
[same page](#title) ![picture](docs/a.md)

    script/present
    script/absent
    ctest --preset good -R Some -L known
    ctest --preset wrong -R None -L unknown
    script/test good bad -L known

Preset `good` and preset `clang-old`.
""",
    "docs/a.md": """# First
## Second part

| Label | Tests |
|---|---|
| `known` | these |
| `missing-label` | none |

<!-- docs-check: quick -->
    true

<!-- docs-check: quick -->
    false

![drawn](pictures/lanes.svg) ![stale](pictures/stale.svg)

<!-- docs-check: excerpt script/code.cpp -->
```cpp
  int b = 2;
  // ...
  return a + b;
```

<!-- docs-check: excerpt script/code.cpp -->
```cpp
int a = 1;
  int b = 3;
```

<!-- docs-check: excerpt script/gone.cpp -->
```cpp
int a = 1;
```
""",
    "script/present": "",
    "script/test": "",
    "script/code.cpp": "int f() {\n  int a = 1;\n  int b = 2;\n  a += b;\n  return a + b;\n}\n",
    "docs/pictures/lanes.seq": 'lane a "A"\nnote a "one"\n',
    "docs/pictures/stale.seq": 'lane a "A"\nnote a "two"\n',
    "docs/pictures/stale.svg": "<svg/>\n",
    "docs/pictures/orphan.svg": "<svg/>\n",
}
FIXTURE_FAULTS = [
    "README.md:2: link to a missing file: docs/missing.md",
    "README.md:2: no heading for the anchor: docs/a.md#nowhere",
    "README.md:6: no such file or folder: script/absent",
    "README.md:8: no such preset: wrong",
    "README.md:8: ctest -R None selects no test",
    "README.md:8: no test has the label unknown",
    "README.md:9: no such preset: bad",
    "README.md:11: no such preset: clang-old",
    "docs/a.md:7: no test has the label missing-label",
    "docs/a.md:13: quick command failed (exit 1): false\n",
    "docs/a.md:25: excerpt differs from script/code.cpp: quote the code as it stands",
    "docs/a.md:31: excerpt of a missing file: script/gone.cpp",
    "docs/pictures: stale.svg differs from what its source makes: run script/lib/pictures.py",
    "docs/pictures: orphan.svg has no source (.steps or .seq) in docs/pictures",
    "docs/pictures/orphan.svg is shown by no page",
]


def self_test():
    """The checker on a fixture with one fault of each kind: each is found, nothing else."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in FIXTURE.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        # The one picture drawn from its source, as the docs' own are.
        with open(os.path.join(root, "docs/pictures/lanes.svg"), "w", encoding="utf-8") as f:
            f.write(pictures.expected(os.path.join(root, "docs/pictures"))["lanes.svg"])
        checker = Checker(root, {"good"}, lambda: {"known"},
                          lambda pattern: 1 if pattern == "Some" else 0, verbose=False)
        faults = sorted(checker.run())
    if faults != sorted(FIXTURE_FAULTS):
        print("docs check: its own check on a fixture failed", file=sys.stderr)
        print("  expected:\n    " + "\n    ".join(sorted(FIXTURE_FAULTS)), file=sys.stderr)
        print("  found:\n    " + "\n    ".join(faults), file=sys.stderr)
        return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preset", required=True,
                        help="built preset whose tests and labels the docs are checked against")
    parser.add_argument("--no-quick", action="store_true", help="do not run the quick commands")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if not self_test():
        return 1
    checker = Checker(root, preset_names(root), lambda: built_labels(root, args.preset),
                      lambda pattern: selected_tests(root, args.preset, pattern),
                      run_quick=not args.no_quick)
    faults = checker.run()
    pages = len(checker.pages)
    if faults:
        print("docs check: %d fault(s) in %d page(s):" % (len(faults), pages), file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    print("docs check: %d pages, every link, name and quick command holds" % pages)
    return 0


if __name__ == "__main__":
    sys.exit(main())
