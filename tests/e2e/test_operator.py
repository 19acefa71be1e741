"""A race at the finish line, as an operator runs it: real window, real keys."""

import glob
import os
import time
import unittest

from harness import QUESTION_TITLE, START_LINE, Race, finish_lines, shape


def count_lines(n):
    return lambda content: content.count(b"\r\n") == n


def seconds(text):
    h, m, s = (int(part) for part in text.split(":"))
    return h * 3600 + m * 60 + s


def race_time(line):
    return seconds(line.split()[1])


def settle(race):
    """Lets a key whose effect should be nothing be handled before looking."""
    time.sleep(0.3)


class Operator(unittest.TestCase):

    def record_three(self, race):
        """START, then 245+Enter, Enter, and letters+Enter; returns the lines."""
        race.key("Return")
        race.wait_file("start.txt", START_LINE.fullmatch)
        race.type("245")
        race.key("Return")
        race.wait_file("finish.txt", lambda c: c.endswith(b"  245\r\n") and count_lines(1)(c))
        race.key("Return")
        race.wait_file("finish.txt", count_lines(2))
        race.type("ab c")
        race.key("Return")
        return finish_lines(race.wait_file("finish.txt", count_lines(3)))

    def test_first_run_records_finishes_with_and_without_a_bib(self):
        with Race() as race:
            race.window(QUESTION_TITLE)
            self.assertEqual(race.read("start.txt"), b"", "start file while the question is shown")
            self.assertEqual(race.read("finish.txt"), b"", "finish file while the question is shown")
            race.open("Return")
            self.assertEqual(race.read("start.txt"), b"")

            pressed = time.localtime()
            lines = self.record_three(race)

            start = race.read("start.txt").decode().strip()
            wall = pressed.tm_hour * 3600 + pressed.tm_min * 60 + pressed.tm_sec
            self.assertLess(abs(seconds(start) - wall) % 86400, 5, f"start {start} at {time.strftime('%X', pressed)}")
            # The letters were never in the field: the third line has no bib.
            self.assertEqual(shape(lines), ["001  T  245", "002  T", "003  T"])
            times = [race_time(line) for line in lines]
            self.assertEqual(times, sorted(times))
            self.assertLess(times[-1], 60)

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
            for step, after in steps:
                with self.subTest(step):
                    before = race.read("finish.txt")
                    if step == "Up, 17, Ctrl":
                        race.key("Up")
                        race.type("17")
                        race.ctrl()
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
                        settle(race)
                        self.assertEqual(race.read("finish.txt"), before, "a No changes nothing")
                        continue
                    want = "".join(line + "\r\n" for line in after).encode()
                    race.wait_file("finish.txt", lambda c: c == want)
                    expected = after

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

                now = time.localtime()
                again.key("Return")
                got = finish_lines(again.wait_file("finish.txt", count_lines(4)))
                self.assertRegex(got[3], r"^004  \d:\d\d:\d\d$")
                wall = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec
                elapsed = (wall - seconds(start.decode().strip())) % 86400
                self.assertLess(abs(race_time(got[3]) - elapsed), 3, "the race clock runs from the stored start")

    def test_ok_at_a_restart_empties_both_files_and_keeps_a_backup(self):
        with Race() as race:
            race.open("Return")
            self.record_three(race)
            before = race.read("finish.txt")
            race.kill()

            with Race(folder=race.folder) as again:
                again.open("Return")
                self.assertEqual(again.read("start.txt"), b"")
                self.assertEqual(again.read("finish.txt"), b"")
                backups = glob.glob(os.path.join(race.folder, "finish-*.txt"))
                self.assertEqual(len(backups), 1, backups)
                self.assertRegex(os.path.basename(backups[0]), r"^finish-\d{8}-\d{6}\.txt$")
                with open(backups[0], "rb") as f:
                    self.assertEqual(f.read(), before)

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
            self.assertEqual(sorted(os.listdir(race.folder)), ["finish.txt", "start.txt", "tavrel"])


if __name__ == "__main__":
    unittest.main()
