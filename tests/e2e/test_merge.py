"""Two stations' finish files merged, as the operator does it after the race.

The merge window started with L and C (or C chosen in the system's file
dialog), its open lines walked by keyboard and saved: finish.txt replaced,
the old one kept beside it with C's copy and the report; leaving writes
nothing; a kill during the save leaves the old
finish file or the new one, whole; a race running in the folder keeps the
window out. And the proposal for scripts (--voorstel), with the exit status
and message of bad input. Under wine the same, against tavrel.exe.
"""

import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import EXECUTABLE, PROGRAM_NAME, QUESTION_TITLE, RUNNER, WINE_PREFIX, Race, poll, shown_path

MERGE_TITLE = "Twee posten samenvoegen"
# The program needs no session bus, and must not leave one behind.
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "disabled:", "DBUS_SYSTEM_BUS_ADDRESS": "disabled:"}


def race_pair(runners=60, missed=(23,), seed=5):
    """The finish files of L (every crossing but `missed`, a bib typed now
    and then) and C (every runner's bib, 12 s to half a minute later), as
    the two laptops of a small race write them."""
    rng = random.Random(seed)
    line, chute = [], []
    time_ = 31 * 60
    for runner in range(runners):
        time_ += rng.choice((1, 2, 2, 3, 4, 6))
        bib = str(100 + (runner * 37) % 400)
        if runner not in missed:
            text = f"{len(line) + 1:03d}  {time_ // 3600}:{time_ // 60 % 60:02d}:{time_ % 60:02d}"
            line.append(text + (f"  {bib}" if runner % 7 == 3 else ""))
        at = time_ + 12 + (runner if runner < runners // 2 else runners - runner) // 2
        chute.append(f"{len(chute) + 1:03d}  {at // 3600}:{at // 60 % 60:02d}:{at % 60:02d}  {bib}")
    return ("".join(t + "\r\n" for t in line).encode(), "".join(t + "\r\n" for t in chute).encode())


def files(folder):
    """The files of the race folder, but for the program and its lock file, which every run makes."""
    return sorted(name for name in os.listdir(folder) if name not in (PROGRAM_NAME, "tavrel.lock"))


def contents(folder):
    found = {}
    for name in files(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


class Merge(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tavrel-merge-")
        self.stick = tempfile.mkdtemp(prefix="tavrel-stick-")
        self.line, self.chute = race_pair()
        with open(os.path.join(self.folder, "finish.txt"), "wb") as f:
            f.write(self.line)
        with open(os.path.join(self.folder, "start.txt"), "wb") as f:
            f.write(b"10:00:00\r\n")
        self.chute_path = os.path.join(self.stick, "finish.txt")
        with open(self.chute_path, "wb") as f:
            f.write(self.chute)
        shutil.copy2(EXECUTABLE, os.path.join(self.folder, PROGRAM_NAME))

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.stick, ignore_errors=True)

    def merge_window(self, *arguments, wrap=()):
        program = os.path.join(self.folder, PROGRAM_NAME)
        launch = [*wrap, *RUNNER, program, "--samenvoegen", *arguments]
        race = Race(folder=self.folder, copy=False, launch=launch, env=NO_BUS)
        race.main_window = race.window(MERGE_TITLE)
        race.focus(race.main_window)
        race.wait_idle()
        return race

    def decide_every_line(self, race):
        """Space to the first line to decide, then its first candidate, line after line: each
        decision moves on to the next line to decide."""
        race.key("space")
        for _ in range(30):
            race.key("1")
            race.wait_idle()

    def proposal(self, *arguments):
        out = os.path.join(self.folder, "voorstel.txt")
        done = subprocess.run([*RUNNER, os.path.join(self.folder, PROGRAM_NAME), "--samenvoegen", *arguments,
                               "--voorstel", shown_path(out)],
                              env={**os.environ, **NO_BUS}, capture_output=True, timeout=120)
        return done, out

    def test_open_lines_walked_by_keyboard_and_saved(self):
        before = files(self.folder)
        line = shown_path(os.path.join(self.folder, "finish.txt"))
        with self.merge_window(line, shown_path(self.chute_path)) as race:
            self.decide_every_line(race)
            race.key("ctrl+s")
            race.answer(QUESTION_TITLE, "Return")  # what was written
            self.assertEqual(race.wait_exit(), 0, race.stderr())
        after = files(self.folder)
        added = sorted(set(after) - set(before))
        self.assertEqual([name[:len("finish-voor-samenvoegen-")] for name in added[:1]], ["finish-voor-samenvoegen-"])
        self.assertEqual(len(added), 3, added)
        kept, report, copy = added
        self.assertTrue(report.startswith("samenvoegen-") and copy.startswith("sluis-"), added)
        with open(os.path.join(self.folder, kept), "rb") as f:
            self.assertEqual(f.read(), self.line, "the old finish.txt kept as it was")
        with open(os.path.join(self.folder, copy), "rb") as f:
            self.assertEqual(f.read(), self.chute, "C's file copied")
        with open(os.path.join(self.folder, "finish.txt"), "rb") as f:
            merged = f.read().split(b"\r\n")[:-1]
        self.assertEqual([line[:3] for line in merged], [b"%03d" % n for n in range(1, len(merged) + 1)])
        with_bib = [line for line in merged if len(line.split(b"  ")) == 3 and line.split(b"  ")[2]]
        self.assertGreater(len(with_bib), len(merged) * 0.8, merged)
        with open(os.path.join(self.folder, report), "rb") as f:
            text = f.read().decode()
        self.assertIn("Lijn (L):  finish.txt, ", text)
        self.assertIn("de operator: borstnummer ", text)
        self.assertIn("Open gebleven (0):\r\n  geen\r\n", text)

        # A second merge of the folder starts from the kept original, and keeps it.
        with open(os.path.join(self.folder, "finish.txt"), "rb") as f:
            first = f.read()
        with self.merge_window(shown_path(self.chute_path)) as race:
            self.decide_every_line(race)
            race.key("ctrl+s")
            race.answer(QUESTION_TITLE, "Return")
            self.assertEqual(race.wait_exit(), 0, race.stderr())
        again = sorted(set(files(self.folder)) - set(after))
        self.assertEqual(len(again), 3, again)
        with open(os.path.join(self.folder, kept), "rb") as f:
            self.assertEqual(f.read(), self.line, "the earliest kept original stays L's")
        with open(os.path.join(self.folder, again[0]), "rb") as f:
            self.assertEqual(f.read(), first, "the first merge's result kept in its turn")
        with open(os.path.join(self.folder, again[1]), "rb") as f:
            self.assertIn(f"Lijn (L):  {kept}, ", f.read().decode())

    def test_c_chosen_with_the_file_dialog(self):
        # L the folder's own finish.txt; C typed into the system's file dialog, as its path.
        before = contents(self.folder)
        with self.merge_window() as race:
            dialog = race.window("Het finish.txt van de sluis (C) kiezen")
            race.focus(dialog)
            race.wait_idle()
            race.type(shown_path(self.chute_path))
            race.key("Return")
            poll("the dialog to close", lambda: not race.display.windows("Het finish.txt van de sluis (C) kiezen"))
            race.focus(race.main_window)
            race.wait_idle()
            self.decide_every_line(race)
            race.key("ctrl+s")
            race.answer(QUESTION_TITLE, "Return")
            self.assertEqual(race.wait_exit(), 0, race.stderr())
        after = contents(self.folder)
        copies = [name for name in after if name.startswith("sluis-")]
        self.assertEqual(len(copies), 1, sorted(after))
        self.assertEqual(after[copies[0]], self.chute)
        self.assertNotEqual(after["finish.txt"], before["finish.txt"])

    def test_leaving_writes_nothing(self):
        before = contents(self.folder)
        with self.merge_window(shown_path(self.chute_path)) as race:
            race.key("space", "1")
            race.wait_idle()
            race.key("Escape")
            race.answer(QUESTION_TITLE, "Return")  # "Nee": the window stays
            race.wait_idle()
            race.key("Escape")
            box = race.window(QUESTION_TITLE)
            race.focus(box)
            race.key("Tab", "Return")  # "Ja": closed without saving
            self.assertEqual(race.wait_exit(), 0, race.stderr())
        self.assertEqual(contents(self.folder), before)

    def test_a_kill_during_the_save_leaves_the_old_or_the_new_finish_file(self):
        # Each flush made slow, so that the kills land inside the save.
        wrap = () if WINE_PREFIX else ("strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync,fdatasync",
                                       "-e", "inject=fsync:delay_exit=150000", "-e",
                                       "inject=fdatasync:delay_exit=150000")
        seen = []
        for delay in (0.0, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9, 1.05, 1.2, 1.35, 4.0):
            with self.subTest(delay=delay):
                with self.merge_window(shown_path(self.chute_path), wrap=wrap) as race:
                    self.decide_every_line(race)
                    race.key("ctrl+s")
                    time.sleep(delay)
                    race.kill()
                with open(os.path.join(self.folder, "finish.txt"), "rb") as f:
                    finish = f.read()
                new = finish != self.line
                if new:
                    self.assertTrue(finish.endswith(b"\r\n") and b"\0" not in finish, finish[-80:])
                    # A kill between the keeping and the replace kept the old one already: every one
                    # kept is the old finish file.
                    kept = [name for name in files(self.folder) if name.startswith("finish-voor-samenvoegen-")]
                    self.assertGreaterEqual(len(kept), 1, files(self.folder))
                    for name in kept:
                        with open(os.path.join(self.folder, name), "rb") as f:
                            self.assertEqual(f.read(), self.line, f"{name}: the old one kept before the new came")
                    # Saved once: the folder is back as it was for the next round.
                    for name in files(self.folder):
                        if name.startswith(("finish-voor-samenvoegen-", "samenvoegen-", "sluis-")):
                            os.remove(os.path.join(self.folder, name))
                    with open(os.path.join(self.folder, "finish.txt"), "wb") as f:
                        f.write(self.line)
                seen.append(new)
        print(f"\nkills that left the new finish file: {seen}", flush=True)
        self.assertIn(True, seen, "no save ever finished")
        if not WINE_PREFIX:
            self.assertIn(False, seen, "no kill before the replace")

    def test_a_race_running_in_the_folder_keeps_the_merge_out(self):
        with Race(folder=self.folder, copy=False, env=NO_BUS) as running:
            running.open("Escape")  # Annuleren: the race goes on
            before = files(self.folder)
            program = os.path.join(self.folder, PROGRAM_NAME)
            with Race(folder=self.folder, copy=False, launch=[*RUNNER, program, "--samenvoegen",
                                                              shown_path(self.chute_path)], env=NO_BUS) as merge:
                status = merge.dismiss_error()
                message = merge.stderr()
            self.assertEqual(status, 1, message)
            self.assertIn("loopt tavrel nog: samenvoegen kan pas als de wedstrijd daar gesloten is", message)
            self.assertEqual(files(self.folder), before)

    def test_the_proposal_for_scripts(self):
        done, out = self.proposal(shown_path(os.path.join(self.folder, "finish.txt")), shown_path(self.chute_path))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, "rb") as f:
            proposal = f.read().split(b"\r\n")
        self.assertEqual(proposal[-1], b"")
        self.assertGreaterEqual(len(proposal) - 1, self.line.count(b"\r\n"))
        self.assertEqual(sorted(files(self.folder)), ["finish.txt", "start.txt", "voorstel.txt"],
                         "nothing else written")

    def test_bad_input_exits_with_the_reason_on_standard_error(self):
        empty = os.path.join(self.stick, "leeg.txt")
        open(empty, "wb").close()
        line = shown_path(os.path.join(self.folder, "finish.txt"))
        rows = [
            ("C empty", [line, shown_path(empty)], "tavrel: "),
            ("C missing", [line, shown_path(os.path.join(self.stick, "weg.txt"))], "tavrel: Het bestand "),
            ("the same file twice", [line, line], "tavrel: "),
        ]
        for name, arguments, message in rows:
            with self.subTest(name):
                done, out = self.proposal(*arguments)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertTrue(done.stderr.decode().startswith(message), done.stderr)
                self.assertFalse(os.path.exists(out))
        done = subprocess.run([*RUNNER, os.path.join(self.folder, PROGRAM_NAME), "--samenvoegen", line,
                               "--voorstel"], env={**os.environ, **NO_BUS}, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 2)
        self.assertIn("gebruik: tavrel --samenvoegen", done.stderr.decode())


if __name__ == "__main__":
    unittest.main()
