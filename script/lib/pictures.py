#!/usr/bin/env python3
"""Draws the pictures of the docs, as SVG, from their sources in docs/pictures/:
  NAME.steps  a recorded race (script/race-timeline writes it): NAME.svg, the timeline of the
              workers' steps on the shared globals; for an unprotected run also NAME-small.svg,
              the same up to the wrong sum, for the README;
  NAME.seq    a diagram of threads and the messages between them: NAME.svg. One line each:
                title TEXT
                lane ID "Name|more lines"     a column, left to right in the order given
                call FROM TO "text"           an arrow with a filled head
                send FROM TO "text"           a synchronous send: a thick arrow
                post FROM TO "text"           an asynchronous post or signal: an open head
                reply FROM TO "text"          a return: dashed, open head
                note ID[..ID2] "text|more"    a box on one lane, or across ID to ID2
                block ID "text" / unblock ID  a thread waiting: a bar on its lane

  script/lib/pictures.py           draws every picture anew
  script/lib/pictures.py --check   draws nothing; fails when a picture differs from its source

The drawing is a pure function of the source, so the docs check (script/lib/docs_check.py)
holds every committed picture equal to what its source makes. A recording is replayed as it is
read: a read that does not give the value last written, or a lock taken while held, is refused,
so a recording edited by hand cannot pass for a real run. Python 3, standard library only.
"""
import os
import sys
from xml.sax.saxutils import escape

FONT = "DejaVu Sans Mono, Menlo, Consolas, monospace"
SIZE = 13  # px
CHAR = SIZE * 0.6  # the advance of one character of a monospace font
LINE = 18  # px from one line of text to the next
INK = "#1f2328"
MUTED = "#6e7781"
LINES = "#8c959f"
PAPER = "#ffffff"
LANE_PAPER = "#f6f8fa"
HELD = "#dbeafe"  # a worker holds CritSection
WAITING = "#eeeeee"  # a worker waits for it
GAP = "#fde68a"  # the other worker's write that lands in a gap
WRONG = "#fecaca"  # what the worker read back wrong

WORKERS = {"Thread10": (10, 20, 30), "Thread20": (20, 30, 50)}  # ValueA, ValueB, sum
GLOBALS = ("ProtectFlag", "ValueA", "ValueB", "ValueSum", "DoneFlag")


class SourceError(Exception):
    pass


def text(x, y, content, anchor="start", weight=None, fill=INK, size=SIZE, style=None):
    attributes = ['x="%.1f"' % x, 'y="%.1f"' % y, 'fill="%s"' % fill]
    if anchor != "start":
        attributes.append('text-anchor="%s"' % anchor)
    if weight:
        attributes.append('font-weight="%s"' % weight)
    if size != SIZE:
        attributes.append('font-size="%d"' % size)
    if style:
        attributes.append('font-style="%s"' % style)
    return "<text %s>%s</text>" % (" ".join(attributes), escape(content))


def rect(x, y, width, height, fill, stroke=None, rx=0, dash=None):
    attributes = ['x="%.1f"' % x, 'y="%.1f"' % y, 'width="%.1f"' % width,
                  'height="%.1f"' % height, 'fill="%s"' % fill]
    if stroke:
        attributes.append('stroke="%s"' % stroke)
    if rx:
        attributes.append('rx="%d"' % rx)
    if dash:
        attributes.append('stroke-dasharray="%s"' % dash)
    return "<rect %s/>" % " ".join(attributes)


def line(x1, y1, x2, y2, stroke=LINES, dash=None, width=1):
    attributes = ['x1="%.1f"' % x1, 'y1="%.1f"' % y1, 'x2="%.1f"' % x2, 'y2="%.1f"' % y2,
                  'stroke="%s"' % stroke]
    if width != 1:
        attributes.append('stroke-width="%s"' % width)
    if dash:
        attributes.append('stroke-dasharray="%s"' % dash)
    return "<line %s/>" % " ".join(attributes)


def arrow_head(x, y, direction, filled):
    """A head pointing along direction (1: right, -1: left) with its tip at x, y."""
    back = x - direction * 9
    points = "%.1f,%.1f %.1f,%.1f %.1f,%.1f" % (back, y - 4.5, x, y, back, y + 4.5)
    if filled:
        return '<polygon points="%s" fill="%s"/>' % (points, INK)
    return '<polyline points="%s" fill="none" stroke="%s"/>' % (points, INK)


def svg(width, height, title, body):
    head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d" font-family="%s" font-size="%d">'
            % (width, height, width, height, FONT, SIZE))
    return "\n".join([head, "<title>%s</title>" % escape(title),
                      rect(0, 0, width, height, PAPER)] + body + ["</svg>", ""])


# --- recorded races ---------------------------------------------------------------------------

class Step:
    def __init__(self, number, thread, access, name, value):
        self.number = number
        self.thread = thread
        self.access = access  # read, write, ask, enter, leave
        self.name = name
        self.value = value


class Recording:
    """A recording as script/race-timeline writes it, replayed as it is read."""

    def __init__(self, source, label):
        self.label = label
        self.run = None
        self.total = None
        self.before = {}
        self.holder_before = None
        self.steps = []
        for number, raw in enumerate(source.splitlines(), 1):
            words = raw.split()
            if not words or words[0].startswith("#"):
                continue
            try:
                self._line(words)
            except (ValueError, IndexError, SourceError) as error:
                raise SourceError("%s:%d: %s" % (label, number, error or "cannot read it"))
        if self.run is None or self.total is None or not self.before or not self.steps:
            raise SourceError("%s: needs its run, steps, before and at least one step" % label)
        self._replay()

    def _line(self, words):
        kind = words[0]
        if kind == "run":
            if words[1] not in ("protected", "unprotected"):
                raise SourceError("run is protected or unprotected")
            self.run = words[1]
        elif kind == "steps":
            self.total = int(words[1])
        elif kind == "before":
            for pair in words[1:]:
                name, value = pair.split("=")
                if name == "CritSection":
                    self.holder_before = None if value == "free" else value
                elif name in GLOBALS:
                    self.before[name] = int(value)
                else:
                    raise SourceError("no such global: %s" % name)
            if set(self.before) != set(GLOBALS):
                raise SourceError("before names every global")
        else:
            number, thread, access, name = int(words[0]), words[1], words[2], words[3]
            if thread not in WORKERS and thread != "main":
                raise SourceError("no such thread: %s" % thread)
            if access in ("read", "write") and name in GLOBALS:
                value = int(words[4])
            elif access in ("ask", "enter", "leave") and name == "CritSection":
                value = None
            else:
                raise SourceError("no such step: %s %s" % (access, name))
            self.steps.append(Step(number, thread, access, name, value))

    def _replay(self):
        values = dict(self.before)
        holder = self.holder_before
        first = self.steps[0].number
        for index, step in enumerate(self.steps):
            where = "%s: step %d" % (self.label, step.number)
            if step.number != first + index:
                raise SourceError("%s: the steps are not consecutive" % where)
            if step.access == "read" and values[step.name] != step.value:
                raise SourceError("%s: %s reads %s %d, but %d was written last"
                                  % (where, step.thread, step.name, step.value, values[step.name]))
            if step.access == "write":
                values[step.name] = step.value
            if step.access == "enter":
                if holder is not None:
                    raise SourceError("%s: %s enters CritSection, which %s holds"
                                      % (where, step.thread, holder))
                holder = step.thread
            if step.access == "leave":
                if holder != step.thread:
                    raise SourceError("%s: %s leaves CritSection, which it does not hold"
                                      % (where, step.thread))
                holder = None
            step.after = dict(values)
            step.holder = holder
        if self.steps[-1].number >= self.total:
            raise SourceError("%s: a step past the recording's %d steps" % (self.label, self.total))

    def cycle_starts(self):
        """The steps that begin a worker's cycle: its read of ProtectFlag before it writes or asks."""
        starts = set()
        for index, step in enumerate(self.steps):
            if step.access != "read" or step.name != "ProtectFlag":
                continue
            following = next((s for s in self.steps[index + 1:] if s.thread == step.thread), None)
            if following is not None and (following.access == "ask" or
                                          (following.access == "write" and following.name == "ValueA")):
                starts.add(index)
        return starts

    def wrong_sum(self):
        """The first wrong sum read back: (its index, the gap writes, the reads they spoiled)."""
        for index, step in enumerate(self.steps):
            if (step.thread in WORKERS and step.access == "read" and step.name == "ValueSum"
                    and step.value != WORKERS[step.thread][2]):
                break
        else:
            return None
        worker = step.thread
        own_a, own_b, _ = WORKERS[worker]
        # This cycle's own steps, back to its start.
        own = {}
        for earlier in range(index - 1, -1, -1):
            s = self.steps[earlier]
            if s.thread != worker:
                continue
            if s.access == "read" and s.name == "ProtectFlag" and "write ValueA" in own:
                break
            own.setdefault("%s %s" % (s.access, s.name), earlier)
        gaps, spoiled = set(), {index}
        for name, own_value in (("ValueA", own_a), ("ValueB", own_b), ("ValueSum", None)):
            wrote = own.get("write %s" % name)
            read = own.get("read %s" % name) if own_value is not None else index
            if wrote is None or read is None:
                continue
            if own_value is not None and self.steps[read].value == own_value:
                continue
            spoiled.add(read)
            for between in range(wrote + 1, read):
                s = self.steps[between]
                if s.thread != worker and s.access == "write" and s.name == name:
                    gaps.add(between)
        return index, gaps, spoiled


def describe(step):
    if step.access == "read":
        return "reads %s: %d" % (step.name, step.value)
    if step.access == "write":
        return "%s = %d" % (step.name, step.value)
    return {"ask": "asks for CritSection", "enter": "enters CritSection",
            "leave": "leaves CritSection"}[step.access]


def draw_race(recording, small=False):
    protected = recording.run == "protected"
    steps = list(enumerate(recording.steps))
    found = recording.wrong_sum()
    gaps, spoiled, wrong_at = set(), set(), None
    if found:
        wrong_at, gaps, spoiled = found
    if small:
        # Up to the wrong sum and what the worker then does about it; no ProtectFlag reads.
        end = wrong_at if wrong_at is not None else len(steps) - 1
        finder = steps[end][1].thread
        for index in range(end + 1, len(steps)):
            if steps[index][1].thread != finder:
                continue
            if steps[index][1].name != "DoneFlag":
                break
            end = index
        steps = [(i, s) for i, s in steps[:end + 1]
                 if not (s.access == "read" and s.name == "ProtectFlag")]
    starts = recording.cycle_starts()
    columns = list(GLOBALS[1:]) + (["CritSection"] if protected else [])
    number_width = 7 * CHAR
    lane_width = 24 * CHAR
    value_width = 11 * CHAR
    margin = 12
    x_number = margin
    x_left = x_number + number_width
    x_values = x_left + lane_width + 8
    x_right = x_values + value_width * len(columns) + 8
    width = int(x_right + lane_width + margin)
    top = margin + 2 * LINE + 8
    row = 20
    body = []
    what = "with the lock" if protected else "without the lock"
    title = "racetest's workers %s: steps %d to %d of %d, as recorded" % (
        what, steps[0][1].number, steps[-1][1].number, recording.total)
    body.append(text(margin, margin + SIZE, title, weight="bold"))
    if small:
        body.append(text(margin, margin + SIZE + LINE,
                         "(ProtectFlag's reads left out)", fill=MUTED, size=SIZE - 1))
        top += LINE
    y = top
    # Column heads.
    body.append(text(x_left + lane_width / 2, y, "Thread10", anchor="middle", weight="bold"))
    body.append(text(x_right + lane_width / 2, y, "Thread20", anchor="middle", weight="bold"))
    for n, name in enumerate(columns):
        body.append(text(x_values + value_width * (n + 0.5), y, name, anchor="middle",
                         fill=MUTED))
    y += 8
    body.append(line(margin, y, width - margin, y))
    # The values before the first step drawn.
    first_index = steps[0][0]
    before = recording.steps[first_index - 1].after if first_index > 0 else recording.before
    holder_before = (recording.steps[first_index - 1].holder if first_index > 0
                     else recording.holder_before)
    y += row
    body.append(text(x_left + lane_width - 6, y - 6, "before:", anchor="end", fill=MUTED))
    shown = dict(before, CritSection=holder_before or "free")
    for n, name in enumerate(columns):
        body.append(text(x_values + value_width * (n + 0.5), y - 6, str(shown[name]),
                         anchor="middle", fill=MUTED))
    waiting = {}
    for position, (index, step) in enumerate(steps):
        y_top = y
        y += row
        x_lane = x_left if step.thread == "Thread10" else x_right
        if step.thread == "main":
            x_lane = x_values
        fill = None
        if index in gaps:
            fill = GAP
        elif index in spoiled:
            fill = WRONG
        elif protected and step.holder == step.thread and step.access != "enter":
            fill = HELD
        elif protected and step.access in ("enter", "leave"):
            fill = HELD
        # A worker waiting for the lock: its lane shaded from its ask to its entry.
        if step.access == "ask":
            waiting[step.thread] = y_top
        if step.access == "enter" and step.thread in waiting:
            start = waiting.pop(step.thread)
            if y_top > start + row:
                body.append(rect(x_lane + 2, start + row, lane_width - 4, y_top - start - row,
                                 WAITING, rx=3))
                body.append(text(x_lane + lane_width / 2, (start + row + y_top) / 2 + 4,
                                 "waits", anchor="middle", fill=MUTED, style="italic"))
        if index in starts and position > 0:
            body.append(line(x_lane, y_top, x_lane + lane_width, y_top, stroke=LINES, dash="3,3"))
        if fill:
            body.append(rect(x_lane + 2, y_top + 2, lane_width - 4, row - 4, fill, rx=3))
        body.append(text(x_number + number_width - 8, y - 6, str(step.number), anchor="end",
                         fill=MUTED, size=SIZE - 2))
        label = describe(step)
        if index == wrong_at:
            label += " ≠ %d" % WORKERS[step.thread][2]
        muted = step.access == "read" and step.name == "ProtectFlag"
        body.append(text(x_lane + 8, y - 6, label, fill=MUTED if muted else INK,
                         weight="bold" if index == wrong_at else None))
        for n, name in enumerate(columns):
            if name == "CritSection":
                value = step.holder or "free"
                changed = step.access in ("enter", "leave")
            else:
                value = step.after[name]
                changed = step.access == "write" and step.name == name
            if changed:
                body.append(text(x_values + value_width * (n + 0.5), y - 6, str(value),
                                 anchor="middle", weight="bold"))
    y += 10
    body.append(line(margin, y, width - margin, y))
    # Lifelines' frame: the two lanes.
    body.insert(1, rect(x_left, top + 8, lane_width, y - top - 8, LANE_PAPER))
    body.insert(1, rect(x_right, top + 8, lane_width, y - top - 8, LANE_PAPER))
    y += LINE
    legend = []
    if found:
        worker = recording.steps[wrong_at].thread
        gap_names = sorted({recording.steps[g].name for g in gaps})
        legend.append((WRONG, "%s reads back a value it did not write" % worker))
        legend.append((GAP, "the other worker's write in between (%s)"
                       % ", ".join(gap_names) if gap_names else "the other worker's write"))
    if protected:
        legend.append((HELD, "holds CritSection"))
        legend.append((WAITING, "waits in EnterCriticalSection"))
    for colour, words in legend:
        body.append(rect(margin, y - 11, 14, 14, colour, rx=3))
        body.append(text(margin + 22, y, words))
        y += LINE
    body.append(text(margin, y, "Values in bold: written in that step. Dashed: a new cycle.",
                     fill=MUTED, size=SIZE - 1))
    y += margin
    return svg(width, int(y), title, body)


# --- thread diagrams --------------------------------------------------------------------------

def split_quoted(raw):
    """Words, and one "quoted" text at the end (with | for a new line)."""
    head, quote, rest = raw.partition('"')
    words = head.split()
    if quote:
        if not rest.endswith('"'):
            raise SourceError("a text begins with \" and ends with \"")
        words.append(rest[:-1].split("|"))
    return words


def draw_sequence(source, label):
    lanes, order, rows, title = {}, [], [], label
    for number, raw in enumerate(source.splitlines(), 1):
        raw = raw.strip()
        if not raw or raw.startswith("#"):
            continue
        try:
            words = split_quoted(raw)
            kind = words[0]
            if kind == "title":
                title = raw[len("title"):].strip()
            elif kind == "lane":
                lanes[words[1]] = words[2]
                order.append(words[1])
            elif kind in ("call", "send", "post", "reply"):
                for lane in words[1:3]:
                    if lane not in lanes:
                        raise SourceError("no such lane: %s" % lane)
                rows.append((kind, words[1], words[2], words[3]))
            elif kind == "note":
                first, _, last = words[1].partition("..")
                for lane in (first, last or first):
                    if lane not in lanes:
                        raise SourceError("no such lane: %s" % lane)
                rows.append((kind, first, last or first, words[2]))
            elif kind in ("block", "unblock"):
                if words[1] not in lanes:
                    raise SourceError("no such lane: %s" % words[1])
                rows.append((kind, words[1], None, words[2] if len(words) > 2 else []))
            else:
                raise SourceError("no such line: %s" % kind)
        except (IndexError, SourceError) as error:
            raise SourceError("%s:%d: %s" % (label, number, error or "cannot read it"))
    if not order:
        raise SourceError("%s: no lanes" % label)
    widest = max([len(line) for lines in lanes.values() for line in lines] +
                 [len(line) for kind, a, b, lines in rows if kind == "note" and a == b
                  for line in lines] + [22])
    lane_width = (widest + 4) * CHAR
    gap = 3 * CHAR
    margin = 12
    centre = {lane: margin + gap / 2 + (lane_width + gap) * n + lane_width / 2
              for n, lane in enumerate(order)}
    width = int(margin * 2 + (lane_width + gap) * len(order))
    body = [text(margin, margin + SIZE, title, weight="bold")]
    y = margin + LINE + 12
    head_height = max(len(lines) for lines in lanes.values()) * LINE + 10
    for lane in order:
        x = centre[lane] - lane_width / 2
        body.append(rect(x, y, lane_width, head_height, LANE_PAPER, stroke=LINES, rx=4))
        for n, words in enumerate(lanes[lane]):
            body.append(text(centre[lane], y + 6 + SIZE + n * LINE, words, anchor="middle",
                             weight="bold" if n == 0 else None, fill=INK if n == 0 else MUTED))
    y += head_height + 12
    lifeline_top = y - 12
    shapes = []
    blocks = {}
    bars = []
    for kind, first, last, lines in rows:
        if kind == "note":
            x1 = centre[first] - lane_width / 2 + 6
            x2 = centre[last] + lane_width / 2 - 6
            height = len(lines) * LINE + 8
            shapes.append(rect(x1, y, x2 - x1, height, "#fff8c5", stroke="#d4a72c", rx=3))
            for n, words in enumerate(lines):
                shapes.append(text((x1 + x2) / 2, y + 4 + SIZE + n * LINE, words, anchor="middle"))
            y += height + 10
        elif kind in ("block", "unblock"):
            if kind == "block":
                blocks[first] = (y - 6, lines)
            else:
                start, words = blocks.pop(first)
                bars.append((first, start, y + 2, words))
                y += 8
        else:
            x1, x2 = centre[first], centre[last]
            direction = 1 if x2 > x1 else -1
            y += len(lines) * LINE
            for n, words in enumerate(lines):
                shapes.append(text((x1 + x2) / 2, y - 4 - (len(lines) - 1 - n) * LINE, words,
                                   anchor="middle"))
            dash = "6,4" if kind == "reply" else None
            shapes.append(line(x1 + direction * 6, y + 2, x2 - direction * 6, y + 2, stroke=INK,
                               dash=dash, width=2 if kind == "send" else 1))
            shapes.append(arrow_head(x2 - direction * 6, y + 2, direction,
                                     filled=kind in ("call", "send")))
            y += 16
    for lane, start, end in [(lane, s, y) for lane, (s, _) in blocks.items()]:
        bars.append((lane, start, end, blocks[lane][1]))
    y += 4
    for lane in order:
        body.append(line(centre[lane], lifeline_top, centre[lane], y, stroke=LINES, dash="4,4"))
    for lane, start, end, words in bars:
        body.append(rect(centre[lane] - 5, start, 10, end - start, "#d0d7de", stroke=LINES))
        for n, word in enumerate(words):
            body.append(text(centre[lane] + 10, start + 14 + n * LINE, word, fill=MUTED,
                             style="italic", size=SIZE - 1))
    body += shapes
    y += margin
    return svg(width, int(y), title, body)


# --- what each source makes -------------------------------------------------------------------

def expected(folder):
    """Every picture the sources in folder make: {file name: SVG text}."""
    made = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        stem, extension = os.path.splitext(name)
        if extension not in (".steps", ".seq"):
            continue
        with open(path, encoding="utf-8") as f:
            source = f.read()
        if extension == ".steps":
            recording = Recording(source, name)
            made[stem + ".svg"] = draw_race(recording)
            if recording.run == "unprotected":
                made[stem + "-small.svg"] = draw_race(recording, small=True)
        else:
            made[stem + ".svg"] = draw_sequence(source, name)
    return made


def check(folder):
    """What differs between the pictures in folder and their sources; nothing when all agree."""
    try:
        made = expected(folder)
    except SourceError as error:
        return [str(error)]
    faults = []
    present = {n for n in os.listdir(folder) if n.endswith(".svg")}
    for name, drawing in sorted(made.items()):
        path = os.path.join(folder, name)
        if name not in present:
            faults.append("%s is missing: script/lib/pictures.py draws it" % name)
            continue
        with open(path, encoding="utf-8") as f:
            if f.read() != drawing:
                faults.append("%s differs from what its source makes: run script/lib/pictures.py"
                              % name)
    for name in sorted(present - set(made)):
        faults.append("%s has no source (.steps or .seq) in docs/pictures" % name)
    return faults


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    folder = os.path.join(root, "docs", "pictures")
    if sys.argv[1:] == ["--check"]:
        faults = check(folder)
        for fault in faults:
            print("pictures: " + fault, file=sys.stderr)
        return 1 if faults else 0
    if sys.argv[1:]:
        print("usage: script/lib/pictures.py [--check]", file=sys.stderr)
        return 2
    try:
        made = expected(folder)
    except SourceError as error:
        print("pictures: %s" % error, file=sys.stderr)
        return 1
    for name, drawing in sorted(made.items()):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(drawing)
        print("drew docs/pictures/%s" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
