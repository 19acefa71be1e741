"""The operator's own laptop: a screen scaled to 125-200 %, other programs
that take the keyboard, an AZERTY keyboard; in the real window under a
window manager (openbox).

Where the window lies and how large it is, the X server says; what it
shows, its pixels; when it lost the keyboard, the journal. Under wine the
prefix's LogPixels plays the part of Windows' display scaling.
"""

import os
import re
import subprocess
import unittest

from harness import QUESTION_TITLE, RUNNER, WINE_PREFIX, Race, Timeout, finish_lines, poll, race_folder, shape

START = b"9:30:00\r\n"
DESIGN_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "window", "window_design.cpp")
DESIGN_WIDTH, DESIGN_HEIGHT = 444, 662
RED = (0xFF, 0, 0)


def design():
    """{control: (x, y, width, height)}, as the window's design table has them."""
    with open(DESIGN_SOURCE) as f:
        rows = re.findall(r'\{"(\w+)",\s*\{(\d+), (\d+), (\d+), (\d+)\}', f.read())
    return {name: tuple(int(n) for n in box) for name, *box in rows}


def numbered(count):
    return b"".join(b"%03d  0:%02d:%02d\r\n" % (n, n // 60, n % 60) for n in range(1, count + 1))


def resumed(folder, finish):
    """Writes a started race with `finish` as its finish file into `folder`."""
    for name, content in (("start.txt", START), ("finish.txt", finish)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)


def scaled(box, factor, inset=0):
    """A box of the design at `factor` times its size, `inset` pixels inside its edges."""
    x, y, width, height = (round(v * factor) for v in box)
    return x + inset, y + inset, width - 2 * inset, height - 2 * inset


def set_log_pixels(dots):
    """Windows' display scaling under wine: LogPixels of the prefix, for the programs started after."""
    subprocess.run([*RUNNER, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dots), "/f"], check=True, capture_output=True, timeout=120)
    subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=WINE_PREFIX), timeout=120, check=False)


class Laptop(unittest.TestCase):

    def framed(self, race):
        """The main window with its frame, the work area, and the inside: each x, y, width, height."""
        x, y, width, height = race.client_geometry()
        left, right, top, bottom = race.frame_extents()
        return (x - left, y - top, width + left + right, height + top + bottom), race.display.work_area(), \
            (x, y, width, height)

    def whole_window_on_screen(self, race):
        """Waits until the window manager is done with the window and it lies within the work area.
        Done: it has framed the window, and the window lies as it did before the program last went back
        to wait for its next event, having handled what the window manager told it. Under wine the frame
        drawn is the window manager's, and the one the program is told of is Windows': only a title bar
        above the inside, no border beside or below it. There the window's inside and the top of its
        frame must lie within the work area; the window manager's border may not, where the window
        manager first put a window taller than the screen at its left edge."""
        def inside(framed):
            (fx, fy, fw, fh), (ax, ay, aw, ah), (x, y, w, h) = framed
            if WINE_PREFIX:
                return x >= ax and fy >= ay and x + w <= ax + aw and y + h <= ay + ah
            return fx >= ax and fy >= ay and fx + fw <= ax + aw and fy + fh <= ay + ah

        last = []

        def settled():
            if race.frame_extents() == (0, 0, 0, 0):
                return None
            before = self.framed(race)
            race.wait_idle()
            last[:] = [self.framed(race)]
            return last[0] if last[0] == before and inside(last[0]) else None
        try:
            return poll("the whole window on the screen, settled", settled, 30)
        except Timeout:
            frame, area, _ = last[0] if last else self.framed(race)
            self.fail(f"the window with its frame {frame} is not inside the work area {area}")

    def check_scaled_window(self, race, scaling):
        """The whole window on the screen, in the design's proportions, as large as fits or as designed; and
        what it shows at the bottom (the counter, the selected newest line) within it."""
        frame, area, (_, _, width, height) = self.whole_window_on_screen(race)
        self.assertLess(abs(width / height - DESIGN_WIDTH / DESIGN_HEIGHT), 2.5 / height, "the design's proportions")
        designed = round(DESIGN_WIDTH * scaling), round(DESIGN_HEIGHT * scaling)
        chrome = frame[2] - width, frame[3] - height
        if designed[0] + chrome[0] <= area[2] and designed[1] + chrome[1] <= area[3]:
            self.assertLessEqual(abs(width - designed[0]) + abs(height - designed[1]), 2, "the designed size")
        else:
            # As large as fits, but for the rounding of a scaled frame. Under wine the program counts
            # with the frame Windows would draw at that scaling, where the window manager draws its own.
            spare = round(0.05 * area[3]) if WINE_PREFIX else 3
            self.assertGreaterEqual(frame[3], area[3] - spare, "as large as fits")
        factor = width / DESIGN_WIDTH
        boxes = design()
        image = race.image()
        dark = lambda pixel: sum(pixel) < 240  # noqa: E731
        self.assertGreater(image.share(scaled(boxes["txtTeller"], factor, 4), dark), 0.02, "the counter's digits")
        self.assertGreater(image.share(scaled(boxes["Label0"], factor, 1), dark), 0.02, "the counter's label")
        # The list ends with the newest lines, the last one selected and so in view: at its bottom,
        # in text or the selection's colour on the white of the list.
        x, y, w, h = scaled(boxes["lstFinish"], factor, 4)
        drawn = lambda pixel: sum(pixel) < 690  # noqa: E731
        self.assertGreater(image.share((x, y + h * 4 // 5, w, h // 5), drawn), 0.05, "the newest lines")
        return width, height

    def test_the_whole_window_fits_a_scaled_screen(self):
        if WINE_PREFIX:
            rows = [(screen, f"LogPixels {dots}", dots / 96, {}, None, dots)
                    for screen in ("1366x768", "1920x1080") for dots in (96, 120, 144, 168, 192)]
        else:
            rows = [(screen, f"{factor} x", float(factor), {"QT_SCALE_FACTOR": factor}, None, None)
                    for screen in ("1366x768", "1920x1080") for factor in ("1", "1.25", "1.5", "1.75", "2")]
            rows += [(screen, "144 dpi", 1.5, {}, 144, None) for screen in ("1366x768", "1920x1080")]
        sizes = []
        with race_folder() as folder:
            resumed(folder, numbered(30))
            for screen, what, scaling, env, dpi, log_pixels in rows:
                with self.subTest(f"{screen} at {what}"):
                    if log_pixels:
                        set_log_pixels(log_pixels)
                    with Race(folder=folder, window_manager=True, screen=screen, env=env, dpi=dpi) as race:
                        race.open("Escape")
                        width, height = self.check_scaled_window(race, scaling)
                        sizes.append(f"{screen} at {what}: {width}x{height}")
                        # The race goes on in the scaled window.
                        race.type("42")
                        race.key("Return")
                        race.wait_file("finish.txt", lambda c: c.endswith(b"  42\r\n"))
                    with open(os.path.join(folder, "finish.txt"), "wb") as f:
                        f.write(numbered(30))
            if WINE_PREFIX:
                set_log_pixels(96)
        print("\n".join(sizes))

    def test_the_newest_line_is_whole_after_a_resume_on_a_scaled_screen(self):
        # A long race with its widest lines (four-digit numbers, 99 hours, a
        # seven-digit bib): the newest one selected, whole and uncut. Up and
        # Down come back to it; had it been cut, Down would have scrolled.
        if WINE_PREFIX:
            self.skipTest("the scalings of this test are Qt's and X's")
        long_race = b"".join(b"%03d  %d:59:59  %d\r\n" % (n, 10 if n < 1000 else 99, 1233550 + n)
                             for n in range(1, 1018))
        rows = [("2 x", {"QT_SCALE_FACTOR": "2"}, None), ("1.5 x", {"QT_SCALE_FACTOR": "1.5"}, None),
                ("144 dpi", {}, 144)]
        for what, env, dpi in rows:
            with self.subTest(what), race_folder() as folder:
                resumed(folder, long_race)
                with Race(folder=folder, window_manager=True, screen="1366x768", env=env, dpi=dpi) as race:
                    race.open("Escape")
                    _, _, (_, _, width, _) = self.whole_window_on_screen(race)
                    box = scaled(design()["lstFinish"], width / DESIGN_WIDTH, 2)

                    def list_pixels():
                        race.wait_idle()
                        image = race.image()
                        return [image.at(x, y) for y in range(box[1], box[1] + box[3])
                                for x in range(box[0], box[0] + box[2])]

                    resumed_list = list_pixels()
                    race.key("Up", "Down")
                    self.assertTrue(list_pixels() == resumed_list, "Up and Down moved the list: the newest line "
                                    "was not whole in view after the resume")
                    race.type("5")
                    race.key("Return")
                    lines = finish_lines(race.wait_file("finish.txt", lambda c: c.endswith(b"  5\r\n")))
                    self.assertEqual(shape(lines)[-2:], ["1017  T  1234567", "1018  T  5"])

    def test_a_taskbar_is_kept_clear(self):
        with race_folder() as folder:
            resumed(folder, numbered(30))
            with Race(folder=folder, window_manager=True, screen="1366x768", env={"QT_SCALE_FACTOR": "1.25"},
                      taskbar=48) as race:
                race.open("Escape")
                self.assertEqual(race.display.work_area(), (0, 0, 1366, 720))
                self.check_scaled_window(race, 1.25)

    def active(self, race):
        return race.display.xdotool("getactivewindow", check=False).strip() == race.main_window

    def test_another_program_taking_the_keyboard_is_shown_and_journaled(self):
        boxes = design()
        band, field = boxes["lblInactief"], boxes["txtBorstnr"]
        # The band beside the field, where nothing else is drawn.
        beside = (band[0] + 2, band[1] + 2, field[0] - band[0] - 4, band[3] - 4)
        red = lambda pixel: pixel == RED  # noqa: E731

        def outside_the_clocks_and_the_caret(image):
            top = boxes["lblClock"][1] + boxes["lblClock"][3]
            fx, fy, fw, fh = field
            return [image.at(x, y) for y in range(top, image.height) for x in range(image.width)
                    if not (fx + 4 <= x < fx + fw - 4 and fy + 4 <= y < fy + fh - 4)]

        with race_folder() as folder:
            resumed(folder, numbered(3))
            with Race(folder=folder, window_manager=True) as race:
                race.open("Escape")
                poll("the window manager's focus", lambda: self.active(race))
                # Whether the computer is kept awake shows once the running race's first tick is answered.
                poll("the power's answer", lambda: any(line.split(" ")[2:3] in (["WAKKER"], ["SLAAPSTAND_MOGELIJK"])
                                                       for line in race.journal()))
                race.wait_idle()
                before = race.image()
                self.assertEqual(before.share(beside, red), 0.0)

                for closes_itself in (False, True):
                    with self.subTest("closed" if closes_itself else "clicked away"):
                        count = len(finish_lines(race.read("finish.txt")))
                        notice = subprocess.Popen(["xmessage", "-center", "Er zijn updates beschikbaar."],
                                                  env=race.display.env(), stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL)
                        try:
                            poll("the notice to take the keyboard", lambda: not self.active(race))
                            poll("the cue", lambda: race.image().share(beside, red) > 0.95)
                            shown = race.image()
                            self.assertGreater(shown.share(scaled(field, 1, 4), red), 0.6, "the field is red")
                            # Wine keeps a window's call for attention to itself.
                            if not WINE_PREFIX:
                                state = subprocess.run(["xprop", "-id", race.main_window, "_NET_WM_STATE"],
                                                       env=race.display.env(), capture_output=True, text=True).stdout
                                self.assertIn("_NET_WM_STATE_DEMANDS_ATTENTION", state, "the taskbar entry asks")
                            poll("the journal", lambda: race.journal()[-1].split()[2] == "VENSTER_INACTIEF")
                            # Presses meanwhile reach the notice, not the program (below).
                            race.type("77")
                            race.key("Return")
                            if closes_itself:
                                notice.terminate()
                            else:
                                x = (band[0] + field[0]) // 2
                                race.click(x, band[1] + band[3] // 2)  # on the red band
                            poll("the keyboard back", lambda: self.active(race))
                            poll("the cue gone", lambda: race.image().share(beside, red) == 0.0)
                            poll("the journal", lambda: race.journal()[-1].split()[2] == "VENSTER_ACTIEF")
                        finally:
                            notice.terminate()
                            notice.wait()
                        race.wait_idle()
                        self.assertEqual(outside_the_clocks_and_the_caret(race.image()),
                                         outside_the_clocks_and_the_caret(before), "all as before")
                        # The program has handled the keyboard's coming back, and so every press before
                        # it: none of them was a finish.
                        self.assertEqual(len(finish_lines(race.read("finish.txt"))), count)
                        entries = [line.split()[2] for line in race.journal() if line]
                        self.assertEqual(entries[-2:], ["VENSTER_INACTIEF", "VENSTER_ACTIEF"])
                        # Typing goes on in the field.
                        n = count + 1
                        race.type(str(n))
                        race.key("Return")
                        lines = finish_lines(race.wait_file("finish.txt", lambda c: c.endswith(b"  %d\r\n" % n)))
                        self.assertEqual(shape(lines)[-1], f"{n:03d}  T  {n}")
                        # The next look has a longer list.
                        race.wait_idle()
                        before = race.image()
                self.assertEqual(race.display.windows(QUESTION_TITLE), [])

    def test_azerty_digits_with_shift_and_ctrl_while_shift_is_held(self):
        with race_folder() as folder:
            resumed(folder, numbered(3))
            with Race(folder=folder, keyboard="be") as race:
                race.open("Escape")
                race.key("Up")
                # On a Belgian keyboard the digit 4 is Shift and the key of the apostrophe (key code 13).
                race.display.xdotool("keydown", "Shift_L")
                race.display.xdotool("key", "13", "13")
                race.display.xdotool("keydown", "Control_L")
                race.display.xdotool("keyup", "Control_L")
                lines = finish_lines(race.wait_file("finish.txt", lambda c: b"002  0:00:02  44\r\n" in c))
                race.display.xdotool("keyup", "Shift_L")
                self.assertEqual(shape(lines), ["001  T", "002  T  44", "003  T"])
                # The next runner's Enter records a line of its own.
                race.key("Return")
                lines = finish_lines(race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 4))
                self.assertEqual(shape(lines), ["001  T", "002  T  44", "003  T", "004  T"])

                # AltGr with the key of 2 types @ (key codes 108 and 11) between two digits: it attaches
                # nothing and types nothing, so the Ctrl after them attaches both digits, its one change.
                race.key("Up")
                race.display.xdotool("keydown", "Shift_L")
                race.display.xdotool("key", "18")  # 9
                race.display.xdotool("keyup", "Shift_L")
                race.display.xdotool("keydown", "108")
                race.display.xdotool("key", "11")
                race.display.xdotool("keyup", "108")
                race.display.xdotool("keydown", "Shift_L")
                race.display.xdotool("key", "17")  # 8
                race.display.xdotool("keyup", "Shift_L")
                journaled = len(race.journal())
                race.ctrl()
                lines = finish_lines(race.wait_file("finish.txt", lambda c: b"003  0:00:03  98\r\n" in c))
                self.assertEqual(shape(lines), ["001  T", "002  T  44", "003  T  98", "004  T"])
                race.wait_idle()
                self.assertEqual([line.split()[2] for line in race.journal()[journaled:]], ["BORSTNR"])


    def test_the_top_row_types_digits_without_shift_on_azerty(self):
        # Belgian and French AZERTY: the top row without Shift is & é " ' ( § è ! ç à (or - and _):
        # by the keys' places, key codes 10 to 19, they are the digits 1 to 9 and 0. Wine makes up
        # scan codes of its own (0x60 on) for the keys whose symbols its keyboard tables lack (é, §,
        # è, ç, à), where Windows has the key's own: under wine the others only.
        unknown_to_wine = {"be": (11, 15, 16, 18, 19), "fr": (11, 16, 18, 19)}
        for layout in ("be", "fr"):
            with self.subTest(layout), race_folder() as folder:
                resumed(folder, numbered(3))
                with Race(folder=folder, keyboard=layout) as race:
                    race.open("Escape")
                    codes = [code for code in range(10, 20) if not (WINE_PREFIX and code in unknown_to_wine[layout])]
                    race.display.xdotool("key", *(str(code) for code in codes))
                    race.key("Return")
                    lines = finish_lines(race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 4))
                    digits = "".join("1234567890"[code - 10] for code in codes)
                    self.assertEqual(shape(lines), ["001  T", "002  T", "003  T", f"004  T  {digits}"])
                    # AltGr with the key of 2 (@) types nothing; the 3 after it does.
                    race.display.xdotool("keydown", "108")
                    race.display.xdotool("key", "11")
                    race.display.xdotool("keyup", "108")
                    race.display.xdotool("key", "12")
                    race.key("Return")
                    lines = finish_lines(race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 5))
                    self.assertEqual(shape(lines)[-1], "005  T  3")

    def test_a_menu_of_the_programs_own_is_shown_and_journaled(self):
        # The counter's menu (a right-click on it) takes every key while it is open, as another
        # program would: the cue shows and the journal says so; Escape closes it.
        boxes = design()
        band, field, counter = boxes["lblInactief"], boxes["txtBorstnr"], boxes["txtTeller"]
        beside = (band[0] + 2, band[1] + 2, field[0] - band[0] - 4, band[3] - 4)
        red = lambda pixel: pixel == RED  # noqa: E731
        with race_folder() as folder:
            resumed(folder, numbered(3))
            with Race(folder=folder, window_manager=True) as race:
                race.open("Escape")
                poll("the window manager's focus", lambda: self.active(race))
                race.wait_idle()
                x, y = counter[0] + counter[2] // 2, counter[1] + counter[3] // 2
                race.display.xdotool("mousemove", "--window", race.main_window, str(x), str(y), "click", "3")
                poll("the cue", lambda: race.image().share(beside, red) > 0.95)
                poll("the journal", lambda: race.journal()[-1].split()[2] == "VENSTER_INACTIEF")
                race.key("Escape")
                poll("the cue gone", lambda: race.image().share(beside, red) == 0.0)
                poll("the journal", lambda: race.journal()[-1].split()[2] == "VENSTER_ACTIEF")
                race.type("4")
                race.key("Return")
                lines = finish_lines(race.wait_file("finish.txt", lambda c: c.endswith(b"  4\r\n")))
                self.assertEqual(shape(lines), ["001  T", "002  T", "003  T", "004  T  4"])


if __name__ == "__main__":
    unittest.main()
