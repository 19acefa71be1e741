"""Everyday slips of an operator at the finish line, in the real window.

A click beside the point, a Tab, a held Enter, the keypad with NumLock off:
none of them loses a finish, invents one or turns a digit into a
correction. Each case ends with a finish recorded by Enter, so what the slip
did shows in the finish file.
"""

import os
import signal
import time
import unittest

from harness import QUESTION_TITLE, Race, finish_lines, poll, race_folder, shape

START = b"9:30:00\r\n"


def numbered(count):
    return b"".join(b"%03d  0:00:%02d\r\n" % (n, n % 60) for n in range(1, count + 1))


def count_lines(n):
    return lambda content: content.count(b"\r\n") == n


def resumed(folder, finish):
    """Writes a started race with `finish` as its finish file into `folder`."""
    for name, content in (("start.txt", START), ("finish.txt", finish)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)


class Slips(unittest.TestCase):

    def record(self, race, keys, bib, typed=None):
        """Presses `keys`, types `typed` (by default `bib`) and Enter; waits
        for a last line with `bib` and returns the finish file's lines."""
        keys()
        if typed is None:
            typed = bib
        if typed:
            race.type(typed)
        race.key("Return")
        ends = f"  {bib}\r\n".encode()
        lines = finish_lines(race.wait_file("finish.txt", lambda c: c.endswith(ends)))
        self.assertEqual(race.display.windows(QUESTION_TITLE), [], "no question was asked")
        return lines

    def test_after_any_click_or_tab_the_next_digits_and_enter_record(self):
        # (where the operator clicks or what is pressed, in window coordinates)
        rows = [
            ("the empty part of the list", (150, 560)),
            ("the counter", (212, 616)),
            ("a line of the list", (150, 124)),
            ("the clock", (80, 30)),
            ("the race clock", (250, 30)),
            ("an instruction label", (350, 570)),
            ("the window's background", (20, 300)),
            ("Tab", "Tab"),
            ("Tab twice", "Tab Tab"),
            ("Shift+Tab", "shift+Tab"),
        ]
        with race_folder() as folder:
            resumed(folder, numbered(3))
            with Race(folder=folder) as race:
                race.open("Escape")
                first = finish_lines(numbered(3))
                for n, (what, target) in enumerate(rows, start=101):
                    with self.subTest(what):
                        if isinstance(target, tuple):
                            keys = lambda: race.click(*target)  # noqa: E731
                        else:
                            keys = lambda: race.key(*target.split())  # noqa: E731
                        before = len(finish_lines(race.read("finish.txt")))
                        lines = self.record(race, keys, str(n))
                        self.assertEqual(lines[:3], first)
                        self.assertEqual(len(lines), before + 1, "one finish per Enter")
                        self.assertEqual(shape(lines)[-1], f"{len(lines):03d}  T  {n}")

    def test_under_a_window_manager_a_click_on_the_frame_or_away_keeps_the_field(self):
        with race_folder() as folder:
            resumed(folder, numbered(3))
            with Race(folder=folder, window_manager=True) as race:
                race.open("Escape")

                def active():
                    return race.display.xdotool("getactivewindow", check=False).strip() == race.main_window

                # The window manager has framed the window and given it the focus.
                poll("the window manager's focus", active)
                x, y, width, height = race.client_geometry()
                away = (x - 10, y + 100) if x > 20 else (x + width + 10, y + 100)

                def away_and_back():
                    # The window manager moves the focus in its own time: keys
                    # typed before it is back reach no window, for an operator too.
                    race.click_screen(*away)
                    poll("the focus away from the window", lambda: not active())
                    race.click(150, 560)  # the empty part of the list
                    poll("the focus back on the window", active)

                rows = [
                    ("the title bar", lambda: race.click_screen(x + 100, y - 8)),
                    ("away from the window, then back on the list", away_and_back),
                ]
                for n, (what, keys) in enumerate(rows, start=201):
                    with self.subTest(what):
                        before = len(finish_lines(race.read("finish.txt")))
                        lines = self.record(race, keys, str(n))
                        self.assertEqual(len(lines), before + 1)
                        self.assertEqual(shape(lines)[-1], f"{len(lines):03d}  T  {n}")

    def test_the_list_never_searches_for_a_typed_digit(self):
        # With a line 100 in the list, its type-ahead search took the "1".
        with race_folder() as folder:
            resumed(folder, numbered(150))
            with Race(folder=folder) as race:
                race.open("Escape")
                lines = self.record(race, lambda: race.key("Tab"), "123")
                self.assertEqual(len(lines), 151)
                self.assertEqual(shape(lines)[-1], "151  T  123")

    def test_a_held_enter_is_one_press(self):
        with Race() as race:
            race.open("Return")
            # Held at the gun: the race starts, and nothing is recorded.
            race.hold("Return", 1.5)
            race.wait_file("start.txt", lambda c: c.endswith(b"\r\n"))
            lines = self.record(race, lambda: None, "77")
            self.assertEqual(shape(lines), ["001  T  77"])
            # Held during the race: one finish, however long.
            lines = self.record(race, lambda: race.hold("Return", 1.5), "78")
            self.assertEqual(shape(lines), ["001  T  77", "002  T", "003  T  78"])

    def test_a_chord_with_alt_pressed_ctrl_first_changes_nothing(self):
        # As a terminal's Ctrl+Alt+T, or the window manager's Ctrl+Alt+Left,
        # whose Left never reaches the program: Ctrl goes down first. Neither
        # the bib typed nor the empty field may reach the selected line.
        bibbed = b"001  0:00:01  11\r\n002  0:00:02  12\r\n003  0:00:03  13\r\n"
        rows = [("Ctrl+Alt+T, digits typed", False, "t", "9", "97"),
                ("Ctrl+Alt+T, the field empty", False, "t", "", "77"),
                ("openbox's Ctrl+Alt+Left, digits typed", True, "Left", "9", "97"),
                ("openbox's Ctrl+Alt+Left, the field empty", True, "Left", "", "77")]
        for what, window_manager, key, typed, bib in rows:
            with self.subTest(what), race_folder() as folder:
                resumed(folder, bibbed)
                with Race(folder=folder, window_manager=window_manager) as race:
                    race.open("Escape")

                    def chord():
                        if typed:
                            race.type(typed)
                        for step in (("keydown", "Control_L"), ("keydown", "Alt_L"), ("key", key),
                                     ("keyup", "Alt_L"), ("keyup", "Control_L")):
                            race.display.xdotool(*step)

                    lines = self.record(race, chord, bib, typed=bib[len(typed):])
                    self.assertEqual(lines[:3], finish_lines(bibbed))
                    self.assertEqual(shape(lines)[3:], [f"004  T  {bib}"])

    def test_a_digit_or_an_enter_rolled_over_a_ctrl_still_held_is_kept(self):
        # A fast typist: the bib 45 put on line 002 with Ctrl, the next key
        # already down before Ctrl is up (60 ms apart), then 12 and Enter.
        # The Ctrl's command runs first; the 7 is typed, the Enter records.
        rows = [("a digit", "7", ["001  T", "002  T  45", "003  T", "004  T  712"]),
                ("Enter", "Return", ["001  T", "002  T  45", "003  T", "004  T", "005  T  12"])]
        for what, key, expected in rows:
            for window_manager in (False, True):
                with self.subTest(what, window_manager=window_manager), race_folder() as folder:
                    resumed(folder, numbered(3))
                    with Race(folder=folder, window_manager=window_manager) as race:
                        race.open("Escape")
                        if window_manager:
                            poll("the window manager's focus", lambda: race.display.xdotool(
                                "getactivewindow", check=False).strip() == race.main_window)
                        race.key("Up")
                        race.type("45")
                        for step in (("keydown", "Control_L"), ("keydown", key), ("keyup", "Control_L"),
                                     ("keyup", key)):
                            race.display.xdotool(*step)
                            time.sleep(0.06)
                        race.type("12")
                        race.key("Return")
                        lines = finish_lines(race.wait_file("finish.txt", count_lines(len(expected))))
                        self.assertEqual(shape(lines), expected)
                        race.wait_idle()
                        actions = [line.split()[2] for line in race.journal() if line]
                        self.assertEqual(actions.count("BORSTNR"), 1)
                        self.assertEqual(actions.count("AANKOMST"), len(expected) - 3)

    def test_a_right_click_in_the_field_opens_no_menu(self):
        # A right-click, or a touchpad's two-finger tap: a menu of the field's
        # own would take the digits and the Enter that follow.
        with race_folder() as folder:
            resumed(folder, numbered(3))
            with Race(folder=folder) as race:
                race.open("Escape")
                race.wait_idle()
                journaled = len(race.journal())
                race.type("4")
                race.display.xdotool("mousemove", "--window", race.main_window, "156", "84", "click", "3")
                lines = self.record(race, lambda: None, "456", typed="56")
                self.assertEqual(shape(lines), ["001  T", "002  T", "003  T", "004  T  456"])
                race.wait_idle()
                self.assertEqual([line.split()[2] for line in race.journal()[journaled:] if line], ["AANKOMST"])

    def test_two_presses_handled_late_are_two_finishes(self):
        # A loaded laptop: the program is stopped while Enter is pressed twice,
        # and the X server stamps the first release and the second press with
        # one moment; both reach the program together when it runs again.
        with Race() as race:
            race.open("Return")
            race.key("Return")
            race.wait_file("start.txt", lambda c: c.endswith(b"\r\n"))
            pid = race.program_pid()
            os.kill(pid, signal.SIGSTOP)
            try:
                race.display.xdotool("key", "--delay", "0", "Return", "Return")
            finally:
                os.kill(pid, signal.SIGCONT)
            race.wait_file("finish.txt", count_lines(2))
            lines = self.record(race, lambda: None, "79")
            self.assertEqual(shape(lines), ["001  T", "002  T", "003  T  79"])

    def test_the_keypad_types_digits_whatever_numlock_says(self):
        with race_folder() as folder:
            resumed(folder, numbered(3))
            with Race(folder=folder) as race:
                race.open("Escape")
                race.set_num_lock(False)
                # With NumLock off the keypad sends End, Down, ..., Insert and Delete.
                lines = self.record(race, lambda: race.key(
                    "KP_End", "KP_Down", "KP_Next", "KP_Left", "KP_Begin", "KP_Right", "KP_Home", "KP_Up",
                    "KP_Prior", "KP_Insert", "KP_Delete"), "1234567890", typed="")
                self.assertEqual(shape(lines), ["001  T", "002  T", "003  T", "004  T  1234567890"])
                # Keypad Enter records as well.
                race.key("KP_Insert", "KP_Begin", "KP_Enter")
                lines = finish_lines(race.wait_file("finish.txt", lambda c: c.endswith(b"  05\r\n")))
                self.assertEqual(shape(lines)[3:], ["004  T  1234567890", "005  T  05"])

                race.set_num_lock(True)
                race.key("KP_4", "KP_Decimal", "KP_2", "KP_Enter")
                lines = finish_lines(race.wait_file("finish.txt", lambda c: c.endswith(b"  42\r\n")))
                self.assertEqual(shape(lines), ["001  T", "002  T", "003  T", "004  T  1234567890", "005  T  05",
                                                "006  T  42"])
                self.assertEqual(race.display.windows(QUESTION_TITLE), [])

    def test_the_main_block_keys_still_correct(self):
        # The keypad's digits must not take Delete and Insert away.
        with race_folder() as folder:
            resumed(folder, numbered(3))
            with Race(folder=folder) as race:
                race.open("Escape")
                race.set_num_lock(False)
                race.key("Delete")
                race.answer(QUESTION_TITLE, "Return")
                race.wait_file("finish.txt", count_lines(2))
                race.key("Insert")
                race.answer(QUESTION_TITLE, "Return")
                lines = finish_lines(race.wait_file("finish.txt", count_lines(3)))
                self.assertEqual(lines, ["001  0:00:01", "002  9:59:59", "003  0:00:02"])


if __name__ == "__main__":
    unittest.main()
