"""Race files as they may be found after a crash, a hand edit or a bad copy.

The program either starts and goes on recording, or, where the start time
cannot be read (or the file holds more finishes than it can count), ends
with its clear message. It never crashes or hangs, and loading never
changes a file; the first change writes the finish file out as the list.
A torn last line, what a power cut may leave of an append, is no line of
the list: the first change keeps the file as found beside it.

The program runs on a wall clock that stands still, so that each row knows
the race time of the finish it adds: the rows take turns at a moment after
the start of 9:30:00 and at one after midnight, before it, where the race
time counts on past midnight.
"""

import collections
import glob
import os
import re
import unittest

from harness import LINE, MAIN_TITLE, QUESTION_TITLE, Race, fake_clock, race_folder, shown_path

START = b"9:30:00\r\n"
FINISH = b"001  0:12:07  245\r\n002  0:12:31\r\n"
BOM = b"\xef\xbb\xbf"
# (the wall clock, the race time of a finish then)
MOMENTS = [("2026-03-14 10:00:00", b"0:30:00"), ("2026-03-15 00:10:00", b"14:40:00")]


# A whole finish line: number, two spaces, race time and blanks or, if it goes on, two spaces before the bib.
WHOLE = re.compile(rb"\d+  \d{1,5}:[0-5]\d:[0-5]\d( *|  .*)", re.DOTALL)
# What a finish line may hold.
LINE_FORMAT = re.compile(rb"[0-9 :]*")


# A whole finish line's number and time, and the rest after two more spaces.
HEAD = re.compile(rb"(\d+  \d{1,5}:[0-5]\d:[0-5]\d)  .*", re.DOTALL)


def last_line(content):
    """The finish file's last line, without its line end, and whether it has one."""
    text = content[len(BOM):] if content.startswith(BOM) else content
    ended = text.endswith(b"\n")
    last = (text[:-1] if ended else text).rsplit(b"\n", 1)[-1]
    return (last[:-1] if last.endswith(b"\r") else last), ended


def torn(content):
    """Whether the last line is torn: without its line end, a byte outside the line format or not whole; with it,
    a NUL byte where a line's bytes never arrived."""
    text = content[len(BOM):] if content.startswith(BOM) else content
    if not text:
        return False
    last, ended = last_line(content)
    if ended:
        return b"\0" in last
    return not LINE_FORMAT.fullmatch(last) or not WHOLE.fullmatch(last)


def in_line_format(line):
    """An earlier line as the program reads it: each character outside the line format one space."""
    kept, in_character = bytearray(), False
    for byte in line:
        continues = in_character and 0x80 <= byte < 0xC0
        in_character = byte >= 0x80
        if not continues:
            kept += bytes([byte]) if LINE_FORMAT.fullmatch(bytes([byte])) else b" "
    return bytes(kept)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def raw_lines(content):
    """The lines of a finish file as they stand: LF or CR LF ends, no byte-order mark, no torn last line."""
    is_torn = torn(content)
    if content.startswith(BOM):
        content = content[len(BOM):]
    lines = content.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    lines = [line[:-1] if line.endswith(b"\r") else line for line in lines]
    return lines[:-1] if is_torn else lines


def loaded_lines(content):
    """The lines the program reads from a finish file: raw_lines, each outside the line format read as spaces, a
    last line without its line end without its bib."""
    lines = [in_line_format(line) for line in raw_lines(content)]
    if lines and not torn(content) and not last_line(content)[1]:
        head = HEAD.fullmatch(lines[-1])
        if head:
            lines[-1] = head.group(1)
    return lines


def numbered(count):
    return b"".join(b"%03d  0:00:01\r\n" % n for n in range(1, count + 1))


ROWS = [
    # (what is odd, start file, finish file, starts?)
    ("start: LF ending", b"9:30:00\n", FINISH, True),
    ("start: trailing spaces", b"9:30:00   \r\n", FINISH, True),
    ("start: byte-order mark", BOM + START, FINISH, True),
    ("start: no line end", b"9:30:00", FINISH, True),
    ("start: NUL bytes", b"\0\0\0\0\r\n", FINISH, False),
    ("start: torn time", b"9:3", FINISH, False),
    ("start: odd bytes", b"\xff\xfe9:30:00\r\n", FINISH, False),
    ("start: a megabyte", b"9" * 1_000_000, FINISH, False),
    ("finish: LF endings", START, FINISH.replace(b"\r\n", b"\n"), True),
    ("finish: trailing spaces", START, b"001  0:12:07  245   \r\n002  0:12:31  \r\n", True),
    ("finish: byte-order mark", START, BOM + FINISH, True),
    ("finish: NUL and odd bytes", START, b"001  0:1\x002:07\r\n\xff\xfe\x01\x7f\r\n003  0:13:00\r\n", True),
    ("finish: torn last line", START, FINISH + b"003  0:1", True),
    ("finish: a blank after the time, no line end", START, FINISH + b"003  0:13:00 ", True),
    ("finish: zeros at the end", START, FINISH + b"\0" * 14, True),
    ("finish: zeros, then the end of the line", START, FINISH + b"\0" * 7 + b"13:00\r\n", True),
    ("finish: no line end", START, FINISH + b"003  0:13:00  4", True),
    ("finish: the bib's spaces, no line end", START, FINISH + b"003  0:13:00  ", True),
    ("finish: a letter in the last bib", START, FINISH + b"003  0:13:00  24a\r\n", True),
    ("finish: a word after the last bib", START, FINISH + b"003  0:13:00  245 DNF\r\n", True),
    ("finish: a letter in the last bib, no line end", START, FINISH + b"003  0:13:00  24a", True),
    ("finish: torn line end", START, FINISH[:-1], True),
    ("finish: empty lines", START, b"\r\n\r\n" + FINISH + b"\r\n", True),
    ("finish: out of order", START, b"003  0:13:00\r\n001  0:12:07\r\n002  0:12:31  8\r\n", True),
    ("finish: a line of a megabyte", START, FINISH + b"003  0:13:00  " + b"7" * 1_000_000 + b"\r\n", True),
    ("finish: 30 000 lines", START, numbered(30_000), True),
    ("finish: 100 000 lines", START, numbered(100_000), False),
]


class HostileFiles(unittest.TestCase):

    def test_files_as_they_may_be_found(self):
        for index, (name, start, finish, starts) in enumerate(ROWS):
            moment, race_time = MOMENTS[index % len(MOMENTS)]
            with self.subTest(name, clock=moment), race_folder() as folder:
                files = {"start.txt": start, "finish.txt": finish}
                for file_name, content in files.items():
                    with open(os.path.join(folder, file_name), "wb") as f:
                        f.write(content)
                with Race(folder=folder, wrap=fake_clock(moment)) as race:
                    race.answer(QUESTION_TITLE, "Escape")
                    if not starts:
                        self.assertEqual(race.dismiss_error(), 1)
                        failing = "start.txt" if name.startswith("start") else "finish.txt"
                        self.assertIn(shown_path(os.path.join(folder, failing)), race.stderr())
                        for file_name, content in files.items():
                            self.assertEqual(race.read(file_name), content, f"{file_name} changed")
                        continue
                    race.main_window = race.window(MAIN_TITLE, timeout=30)
                    race.focus(race.main_window)
                    for file_name, content in files.items():
                        self.assertEqual(race.read(file_name), content, f"{file_name} changed by loading")
                    # The race goes on, and the first finish writes the file out as
                    # the list: every line loaded and the new one, each ending in CR LF.
                    race.key("Return")
                    after = race.wait_file("finish.txt", lambda c: c != finish and c.endswith(b"\r\n"), timeout=30)
                    lines = after.split(b"\r\n")[:-1]
                    added = collections.Counter(lines) - collections.Counter(loaded_lines(finish))
                    self.assertEqual(sum(added.values()), 1, added)
                    new_line = next(iter(added))
                    self.assertTrue(LINE.fullmatch(new_line + b"\r\n"), added)
                    self.assertEqual(new_line.split()[1], race_time, added)
                    self.assertEqual(len(lines), len(loaded_lines(finish)) + 1, "no line lost")
                    self.assertFalse(after.startswith(BOM))
                    self.assertEqual(race.read("start.txt"), start)
                    kept = [read_file(name) for name in glob.glob(os.path.join(folder, "finish-*.txt"))]
                    changed = torn(finish) or loaded_lines(finish) != raw_lines(finish)
                    self.assertEqual(kept, [finish] if changed else [],
                                     "the file as found kept when torn or when a line was read otherwise")


if __name__ == "__main__":
    unittest.main()
