"""A race at the finish line, as an operator runs it: real window, real keys.

The times the program writes are checked against the wall clock read just
before the key and just after its effect is on disk: the second the program
read lies between those, however slowly the machine answers.
"""

import glob
import os
import re
import time
import unittest

from harness import PROGRAM_NAME, QUESTION_TITLE, START_LINE, WINE_PREFIX, Race, data_folder, finish_lines, poll, shape


def count_lines(n):
    return lambda content: content.count(b"\r\n") == n


def seconds(text):
    h, m, s = (int(part) for part in text.split(":"))
    return h * 3600 + m * 60 + s


def race_time(line):
    return seconds(line.split()[1])


def time_of_day(at):
    """The local time of day at `at` (from time.time()), in whole seconds."""
    local = time.localtime(at)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec


def between(value, low, high):
    """Whether a time of day lies from low to high, counting on past midnight."""
    return (value - low) % 86400 <= (high - low) % 86400


class Operator(unittest.TestCase):

    def assert_read_between(self, what, value, before, after, start=0):
        """`value` (a time of day, or a race time from `start`) was read from before to after."""
        low, high = (time_of_day(before) - start) % 86400, (time_of_day(after) - start) % 86400
        self.assertTrue(between(value, low, high),
                        f"{what} {value} s, read between {low} s and {high} s")

    def record_three(self, race):
        """START, then 245+Enter, Enter, and letters+Enter; returns the lines."""
        before = time.time()
        race.key("Return")
        start = race.wait_file("start.txt", START_LINE.fullmatch)
        self.assert_read_between("the start", seconds(start.decode().strip()), before, time.time())
        steps = [("245", lambda c: c.endswith(b"  245\r\n") and count_lines(1)(c)),
                 ("", count_lines(2)),
                 ("ab c", count_lines(3))]
        for typed, done in steps:
            if typed:
                race.type(typed)
            before = time.time()
            race.key("Return")
            lines = finish_lines(race.wait_file("finish.txt", done))
            self.assert_read_between(f"the race time of {lines[-1]!r}", race_time(lines[-1]), before, time.time(),
                                     seconds(start.decode().strip()))
        return lines

    def test_first_run_records_finishes_with_and_without_a_bib(self):
        with Race() as race:
            race.window(QUESTION_TITLE)
            self.assertEqual(race.read("start.txt"), b"", "start file while the question is shown")
            self.assertEqual(race.read("finish.txt"), b"", "finish file while the question is shown")
            race.open("Return")
            self.assertEqual(race.read("start.txt"), b"")

            lines = self.record_three(race)
            # The letters were never in the field: the third line has no bib.
            self.assertEqual(shape(lines), ["001  T  245", "002  T", "003  T"])
            times = [race_time(line) for line in lines]
            self.assertEqual(times, sorted(times))

    def test_corrections_from_the_keyboard(self):
        with Race() as race:
            race.open("Return")
            lines = self.record_three(race)
            t1, t2, t3 = (line.split()[1] for line in lines)
            steps = [
                # (what the operator does, the finish file afterwards)
                ("Up, 17, Ctrl", [f"001  {t1}  245", f"002  {t2}  17", f"003  {t3}"]),
                ("Up, Up, Ctrl with an empty field", [f"001  {t1}  ", f"002  {t2}  17", f"003  {t3}"]),
                ("Delete, No", None),
                ("Delete, Yes", [f"001  {t1}  ", f"002  {t3}"]),
                ("Insert, No", None),
                ("Insert, Yes", [f"001  {t1}  ", "002  9:59:59", f"003  {t3}"]),
                ("Enter", None),
            ]
            expected = lines
            # Each step starts from what the one before left: the first that
            # goes wrong ends the test.
            for step, after in steps:
                try:
                    before = race.read("finish.txt")
                    if step == "Up, 17, Ctrl":
                        race.key("Up")
                        race.type("17")
                        # Ctrl attaches as it is let go, once: a chord with Alt would not.
                        race.display.xdotool("keydown", "Control_L")
                        race.display.xdotool("keyup", "Control_L")
                        want = "".join(line + "\r\n" for line in after).encode()
                        race.wait_file("finish.txt", lambda c: c == want)
                    elif step == "Up, Up, Ctrl with an empty field":
                        race.key("Up", "Up")
                        race.ctrl()
                    elif step.startswith(("Delete", "Insert")):
                        race.key(step.split(",")[0])
                        race.answer(QUESTION_TITLE, "Return" if step.endswith("Yes") else "Escape")
                    elif step == "Enter":
                        race.key("Return")
                        got = finish_lines(race.wait_file("finish.txt", count_lines(4)))
                        self.assertEqual(got[:3], expected)
                        self.assertRegex(got[3], r"^004  \d:\d\d:\d\d$")
                        continue
                    if after is None:
                        # Once the program waits for its next event, the answer
                        # has been handled in full.
                        race.wait_idle()
                        self.assertEqual(race.read("finish.txt"), before, "a No changes nothing")
                        continue
                    want = "".join(line + "\r\n" for line in after).encode()
                    race.wait_file("finish.txt", lambda c: c == want)
                    expected = after
                except Exception as failure:
                    self.fail(f"at '{step}': {type(failure).__name__}: {failure}")

    @unittest.skipIf(WINE_PREFIX, "wine sets LOCALAPPDATA from its own prefix, so the test cannot give the journal "
                                  "a folder of its own")
    def test_the_journal_keeps_every_action_and_a_deleted_line(self):
        stamp = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} "
        with data_folder() as data:
            with Race(data=data) as race:
                race.open("Return")
                lines = self.record_three(race)
                race.key("Up")
                race.type("17")
                race.ctrl()
                race.wait_file("finish.txt", lambda c: b"  17\r\n" in c)
                race.key("Up")  # back to line 2, now with its bib
                race.key("Delete")
                race.answer(QUESTION_TITLE, "Return")
                race.wait_file("finish.txt", count_lines(2))
                deleted = f"{lines[1]}  17"
                journal = poll("the deletion in the journal",
                               lambda: [line for line in race.journal() if " VERWIJDERD " in line] and race.journal())
                race.kill()
                with Race(folder=race.folder, data=data) as again:
                    again.open("Escape")
                    resumed = poll("the resume in the journal", lambda: len(again.journal()) > len(journal) + 3 and
                                   again.journal())

        t = [line.split()[1] for line in lines]
        folder = re.escape(race.folder.replace("\\", "\\\\"))  # as the journal quotes it
        actions = [
            "",
            f'OPSTART map="{folder}" antwoord=nieuw',
            "NIEUW",
            r"START start=\d+:\d\d:\d\d druktijd=\d\d:\d\d:\d\d\.\d{3} startmoment=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d",
            rf'AANKOMST regel=1 druktijd=\S+ wedstrijdtijd={t[0]} borstnr=245 lijn="{lines[0]}"',
            rf'AANKOMST regel=2 druktijd=\S+ wedstrijdtijd={t[1]} borstnr= lijn="{lines[1]}"',
            rf'AANKOMST regel=3 druktijd=\S+ wedstrijdtijd={t[2]} borstnr= lijn="{lines[2]}"',
            rf'BORSTNR regel=2 borstnr=17 oud="{lines[1]}" nieuw="{deleted}"',
            rf'VERWIJDERD regel=2 lijn="{deleted}"',
            "",
            f'OPSTART map="{folder}" antwoord=verder',
            r"HERVAT start=\d+:\d\d:\d\d regels=2 bron=journaal",
            rf'GELADEN regel=1 lijn="{lines[0]}"',
            rf'GELADEN regel=2 lijn="002  {t[2]}"',
        ]
        self.assertEqual(resumed[:len(journal)], journal, "the journal is only appended to")
        # What the laptop did meanwhile is journaled too, whenever it comes: the keyboard going to
        # the desktop while a box closes, the power.
        circumstances = {"VENSTER_INACTIEF", "VENSTER_ACTIEF", "WAKKER", "SLAAPSTAND_MOGELIJK", "STROOM",
                         "BATTERIJ_LAAG", "SLAAP", "GESLAPEN"}
        resumed = [line for line in resumed if not line or line.split()[2] not in circumstances]
        self.assertEqual(len(resumed), len(actions), resumed)
        for line, action in zip(resumed, actions):
            self.assertRegex(line, "^$" if not action else f"^{stamp}{action}$")

    def test_a_killed_race_resumes_where_it_stood(self):
        with Race() as race:
            race.open("Return")
            lines = self.record_three(race)
            start = race.read("start.txt")
            before = race.read("finish.txt")
            race.kill()

            with Race(folder=race.folder) as again:
                again.open("Escape")
                self.assertEqual(again.read("start.txt"), start)
                self.assertEqual(again.read("finish.txt"), before, "loading changes nothing")
                # The last line is selected: a bib with Ctrl lands on it.
                again.type("99")
                again.ctrl()
                want = "".join(line + "\r\n" for line in lines[:2] + [lines[2] + "  99"]).encode()
                again.wait_file("finish.txt", lambda c: c == want)

                before = time.time()
                again.key("Return")
                got = finish_lines(again.wait_file("finish.txt", count_lines(4)))
                self.assertRegex(got[3], r"^004  \d:\d\d:\d\d$")
                # The race clock runs from the stored start.
                self.assert_read_between("the race time after the restart", race_time(got[3]), before, time.time(),
                                         seconds(start.decode().strip()))

    def test_a_line_torn_by_a_power_cut_is_left_out_at_the_resume(self):
        # The cut came while the next finish was appended: the file was made
        # longer, its bytes never written, and reads back as zeros.
        with Race() as race:
            race.open("Return")
            lines = self.record_three(race)
            race.kill()
            found = race.read("finish.txt") + b"\0" * 14
            with open(race.path("finish.txt"), "wb") as f:
                f.write(found)

            with Race(folder=race.folder, data=race.data) as again:
                again.open("Escape")
                self.assertEqual(again.read("finish.txt"), found, "loading changes nothing")
                # Delete the top line: the rest is renumbered as it was, the zeros are no line of it.
                again.key("Up", "Up", "Delete")
                again.answer(QUESTION_TITLE, "Return")
                t2, t3 = (line.split()[1] for line in lines[1:])
                want = f"001  {t2}\r\n002  {t3}\r\n".encode()
                again.wait_file("finish.txt", lambda c: c == want)
                backups = glob.glob(os.path.join(race.folder, "finish-*.txt"))
                self.assertEqual(len(backups), 1, backups)
                with open(backups[0], "rb") as f:
                    self.assertEqual(f.read(), found, "the file as found is kept")

                again.key("Return")
                got = finish_lines(again.wait_file("finish.txt", count_lines(3)))
                self.assertRegex(got[2], r"^003  \d:\d\d:\d\d$", "the next finish counts the lines of the list")
                if not WINE_PREFIX:  # under wine the journal lies in the wine prefix's own data folder
                    poll("what was left out, in the journal",
                         lambda: any(line.endswith(" AFGEBROKEN_REGEL lijn=\"" + "\\x00" * 14 + "\"")
                                     for line in again.journal()))

    def test_ok_at_a_restart_empties_both_files_and_keeps_both_as_backups(self):
        # A reflex Enter at the question after a crash: the old race can
        # still be put back by hand.
        with Race() as race:
            race.open("Return")
            self.record_three(race)
            start = race.read("start.txt")
            before = race.read("finish.txt")
            race.kill()

            with Race(folder=race.folder) as again:
                asked = time.time()
                again.open("Return")
                answered = time.time()
                self.assertEqual(again.read("start.txt"), b"")
                self.assertEqual(again.read("finish.txt"), b"")
                backups = glob.glob(os.path.join(race.folder, "finish-*.txt"))
                self.assertEqual(len(backups), 1, backups)
                name = os.path.basename(backups[0])
                self.assertRegex(name, r"^finish-\d{8}-\d{6}\.txt$")
                # Named after the local date and time of the OK.
                named = time.mktime(time.strptime(name, "finish-%Y%m%d-%H%M%S.txt"))
                self.assertTrue(int(asked) <= named <= answered,
                                f"{name}, made between {time.ctime(asked)} and {time.ctime(answered)}")
                with open(backups[0], "rb") as f:
                    self.assertEqual(f.read(), before)
                stamp = os.path.basename(backups[0])[len("finish-"):]
                self.assertEqual(glob.glob(os.path.join(race.folder, "start-*.txt")),
                                 [os.path.join(race.folder, "start-" + stamp)], "the start, under the same time")
                with open(os.path.join(race.folder, "start-" + stamp), "rb") as f:
                    self.assertEqual(f.read(), start)

    def test_a_start_file_of_garbage_ends_with_an_error_and_changes_nothing(self):
        with Race() as race:
            files = {"start.txt": b"garbage\r\n", "finish.txt": b"001  0:12:07  245\r\n"}
            for name, content in files.items():
                with open(race.path(name), "wb") as f:
                    f.write(content)
            race.answer(QUESTION_TITLE, "Escape")
            self.assertEqual(race.dismiss_error(), 1)
            self.assertIn("garbage", race.stderr())
            for name, content in files.items():
                self.assertEqual(race.read(name), content, name)
            self.assertEqual(sorted(os.listdir(race.folder)), ["finish.txt", "start.txt", PROGRAM_NAME, "tavrel.lock"])


if __name__ == "__main__":
    unittest.main()
