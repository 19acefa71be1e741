"""Renders the built program's window in a race, as a real X window, to a PNG
(for the README):  python3 screenshot.py OUT.png

Five finishes, two with a bib typed before Enter and one attached later; the
last line selected. TAVREL_EXECUTABLE and TAVREL_WINE_PREFIX as for the tests.
"""

import sys

from harness import START_LINE, Race


def main(out):
    with Race() as race:
        race.open("Return")
        race.key("Return")
        race.wait_file("start.txt", START_LINE.fullmatch)
        for bib in ("245", "", "17", "", ""):
            race.type(bib) if bib else None
            race.key("Return")
        race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 5)
        race.key("Up")
        race.type("88")
        race.ctrl()
        race.wait_file("finish.txt", lambda c: b"  88\r\n" in c)
        race.screenshot(out)


if __name__ == "__main__":
    main(sys.argv[1])
