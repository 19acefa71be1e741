"""The program's icon on its windows, as a window manager, a taskbar and
Alt+Tab read it from the X server: the start-up question's and the main
window's, from the program itself (under wine too)."""

import subprocess
import unittest

from harness import QUESTION_TITLE, WINE_PREFIX, Race

# The red of the stopwatch's ring, on its left edge: at (14, 43) of the
# 64-pixel drawing.
RING = (14 / 64, 43 / 64)


def icons(display, window):
    """The pictures in the window's _NET_WM_ICON: {(width, height): [ARGB, ...]}."""
    out = subprocess.run(["xprop", "-len", "100000000", "-id", window, "-notype", "32c", "_NET_WM_ICON"], env=display.env(),
                         capture_output=True, text=True, check=True).stdout
    if "=" not in out:
        return {}
    numbers = [int(n) for n in out.split("=", 1)[1].replace(",", " ").split()]
    found, i = {}, 0
    while i + 2 <= len(numbers):
        width, height = numbers[i], numbers[i + 1]
        found[(width, height)] = numbers[i + 2:i + 2 + width * height]
        i += 2 + width * height
    return found


class Icon(unittest.TestCase):

    def assert_program_icon(self, display, window, what, sizes):
        pictures = icons(display, window)
        self.assertEqual(sorted(width for width, _ in pictures), sizes, f"{what}: the icon's pictures")
        (width, height), pixels = max(pictures.items())
        self.assertEqual(len(pixels), width * height, f"{what}: a whole picture")
        argb = pixels[int(RING[1] * height) * width + int(RING[0] * width)]
        alpha, red, green, blue = argb >> 24, (argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff
        self.assertTrue(alpha > 200 and red > 170 and green < 70 and blue < 70,
                        f"{what}: the ring's red in its {width}x{height} picture, not #{argb:08x}")

    def test_both_windows_show_the_program_icon(self):
        # The question has the small pictures only: the large ones would
        # delay it by more than the rest of the start does. Windows (wine)
        # hands the X server its small and its large window icon.
        question, main = ([16, 32], [16, 32]) if WINE_PREFIX else ([16, 24, 32, 48], [16, 24, 32, 48, 64, 128, 256])
        with Race(env={"DBUS_SESSION_BUS_ADDRESS": "disabled:"}) as race:
            self.assert_program_icon(race.display, race.window(QUESTION_TITLE), "the start-up question", question)
            window = race.open("Return")
            self.assert_program_icon(race.display, window, "the main window", main)


if __name__ == "__main__":
    unittest.main()
