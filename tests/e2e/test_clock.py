"""Race times are the moments of the key presses: across daylight saving
time, steps of the wall clock, and the flushes of a slow disk.

The test times each press by its own clock, just before and just after the
key went down; the race time recorded must lie between the whole seconds
those bounds give against the start's. The program's wall clock is moved with
libfaketime; its monotonic clocks stay real, and so does the test's clock.
"""

import math
import os
import time
import unittest

from harness import (START_LINE, WINE_PREFIX, FakeWallClock, Race, data_folder, fake_clock, finish_lines, poll,
                     race_folder)

SLOW_FLUSHES = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync,fdatasync",
                "-e", "inject=fsync:delay_exit=400000", "-e", "inject=fdatasync:delay_exit=400000"]
# The X server's clock counts whole milliseconds: a press may be placed up to
# one earlier than it was.
SLACK = 0.002


def seconds(text):
    h, m, s = (int(part) for part in text.split(":"))
    return h * 3600 + m * 60 + s


def text(race_time):
    return f"{race_time // 3600}:{race_time // 60 % 60:02d}:{race_time % 60:02d}"


def allowed(start, press):
    """The race times of a press timed (before, after), after a start timed so."""
    low = math.floor(press[0] - SLACK) - math.floor(start[1])
    high = math.floor(press[1]) - math.floor(start[0] - SLACK)
    return range(low, high + 1)


class Clock(unittest.TestCase):

    def run_race(self, name, presses, env=None, wrap=(), clock=None, before_start=None, before_press=None):
        """START, then Enter at each of `presses` seconds after it; before_start()
        and before_press(i) run just before those. Checks the race times and
        returns the presses' timings."""
        with Race(env=env, wrap=wrap) as race:
            race.open("Return")
            if before_start:
                before_start()
            start = race.timed_key("Return")
            timed = []
            for i, at in enumerate(presses):
                if before_press:
                    before_press(i)
                # The operator's pace, not a wait for an outcome.
                time.sleep(max(0.0, start[1] + at - time.time()))
                timed.append(race.timed_key("Return"))
            content = race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == len(presses), timeout=60)
            lines = finish_lines(content)
            start_text = race.wait_file("start.txt", START_LINE.fullmatch).decode().strip()

        recorded = [seconds(line.split()[1]) for line in lines]
        expected = [allowed(start, press) for press in timed]
        print(f"\n{name}: start {start_text}, finishes {' '.join(text(t) for t in recorded)}, "
              f"pressed at {' '.join(text(r.start) + ('' if len(r) == 1 else '+') for r in expected)}", flush=True)
        self.assertEqual([line.split()[0] for line in lines], [f"{n:03d}" for n in range(1, len(presses) + 1)])
        for n, (got, bounds) in enumerate(zip(recorded, expected), 1):
            self.assertIn(got, bounds, f"finish {n}: {text(got)}, pressed at {text(bounds.start)}")
        if clock:
            self.assertIn(start_text, {clock.time_of_day(start[0]), clock.time_of_day(start[1])},
                          "the start file holds the time of day of the press")
        return start, timed

    def daylight_saving_change(self, name, day, hour_before):
        """A race started five seconds before the change, finishes before and after it."""
        clock = FakeWallClock(f"{day} {hour_before}:50:00")
        try:
            start, timed = self.run_race(name, [2.0, 6.5, 8.0], clock.env(), clock=clock,
                                         before_start=lambda: clock.set(f"{day} {hour_before}:59:55"))
            # The wall clock did change between the first two finishes.
            before, after = (seconds(clock.time_of_day(timed[i][1])) for i in (0, 1))
            self.assertGreater(abs(after - before), 3000, f"{text(before)} then {text(after)}")
        finally:
            clock.close()

    def test_daylight_saving_time_ends_during_the_race(self):
        # 25 Oct 2026 in Amsterdam: 3:00 summer time is 2:00 winter time.
        self.daylight_saving_change("summer time ends", "2026-10-25", "02")

    def test_daylight_saving_time_begins_during_the_race(self):
        # 29 Mar 2026: 2:00 winter time is 3:00 summer time.
        self.daylight_saving_change("summer time begins", "2026-03-29", "01")

    def test_steps_of_the_wall_clock_during_the_race(self):
        clock = FakeWallClock("2026-12-22 10:00:00")
        steps = {1: -30, 2: -120, 3: +3600, 4: -7200}
        try:
            self.run_race("wall clock set -30 s, -120 s, +3600 s, -2 h between finishes", [1.0, 2.0, 3.0, 4.0, 5.0],
                          clock.env(), before_press=lambda i: i in steps and clock.step(steps[i]))
        finally:
            clock.close()

    def test_a_race_past_a_day_resumes_with_its_days(self):
        # start.txt holds a time of day only: the days are in the lines.
        with race_folder() as folder:
            with open(os.path.join(folder, "start.txt"), "wb") as f:
                f.write(b"10:00:00\r\n")
            with open(os.path.join(folder, "finish.txt"), "wb") as f:
                f.write(b"001  0:30:00  7\r\n002  9:59:59\r\n003  23:50:00\r\n004  26:10:00  12\r\n")
            expected = []
            for moment, race_time in (("2026-12-23 12:20:00", "26:20"), ("2026-12-23 12:50:00", "26:50")):
                # The wall clock stands still at the moment of each run; a kill ends the first.
                with Race(folder=folder, wrap=fake_clock(moment)) as race:
                    race.open("Escape")
                    race.key("Return")
                    expected.append(rf"^{len(expected) + 5:03d}  {race_time}:\d\d$")
                    lines = finish_lines(race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == len(expected) + 4))
                    for line, pattern in zip(lines[4:], expected):
                        self.assertRegex(line, pattern)
                    if not WINE_PREFIX:  # under wine the journal lies in the wine prefix's own data folder
                        poll("the days in the journal", lambda: any(
                            " HERVAT start=10:00:00 dagen=1 regels=" in line for line in race.journal()))
                    race.kill()

    def resume_across_daylight_saving_change(self, name, day, hour_before):
        """START five seconds before the change and a finish; the program
        killed before the change and resumed after it: the next finish counts
        on from the start's real moment, which the journal holds."""
        clock = FakeWallClock(f"{day} {hour_before}:59:50")
        try:
            with race_folder() as folder, data_folder() as data:
                with Race(folder=folder, data=data, env=clock.env()) as race:
                    race.open("Return")
                    clock.set(f"{day} {hour_before}:59:55")
                    start = race.timed_key("Return")
                    race.wait_file("start.txt", START_LINE.fullmatch)
                    # The operator's pace, not a wait for an outcome.
                    time.sleep(max(0.0, start[1] + 2.0 - time.time()))
                    first = race.timed_key("Return")
                    race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 1)
                    race.kill()
                # Five seconds after the start the wall clock has changed.
                time.sleep(max(0.0, start[1] + 5.5 - time.time()))
                with Race(folder=folder, data=data, env=clock.env()) as race:
                    race.open("Escape")
                    second = race.timed_key("Return")
                    lines = finish_lines(race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 2))
                    # The record of the resume precedes the finish's change.
                    resumed = [line for line in race.journal() if " HERVAT " in line]
                    before, after = (seconds(clock.time_of_day(moment)) for moment in (start[1], second[0]))
        finally:
            clock.close()
        recorded = [seconds(line.split()[1]) for line in lines]
        print(f"\n{name}: start {text(before)}, resumed {text(after)}, finishes {' '.join(map(text, recorded))}",
              flush=True)
        self.assertGreater(abs(after - before), 3000, "the wall clock changed between the start and the resume")
        self.assertEqual([line.split()[0] for line in lines], ["001", "002"])
        self.assertIn(recorded[0], allowed(start, first))
        self.assertIn(recorded[1], allowed(start, second), f"finish 2: {text(recorded[1])}")
        if not WINE_PREFIX:  # under wine the journal lies in the wine prefix's own data folder
            self.assertEqual(len(resumed), 1, resumed)
            self.assertTrue(resumed[0].endswith(" regels=1 bron=journaal"), resumed[0])

    def test_a_resume_after_summer_time_ended(self):
        # 25 Oct 2026 in Amsterdam: 3:00 summer time is 2:00 winter time.
        self.resume_across_daylight_saving_change("resumed after summer time ended", "2026-10-25", "02")

    def test_a_resume_after_summer_time_began(self):
        # 28 Mar 2027: 2:00 winter time is 3:00 summer time.
        self.resume_across_daylight_saving_change("resumed after summer time began", "2027-03-28", "01")

    def test_a_resume_on_a_clock_behind_the_start(self):
        # A clock set back after a reboot: behind the start, not a day later.
        with race_folder() as folder:
            with open(os.path.join(folder, "start.txt"), "wb") as f:
                f.write(b"10:00:00\r\n")
            with open(os.path.join(folder, "finish.txt"), "wb") as f:
                f.write(b"001  0:00:50  7\r\n002  0:01:10\r\n")
            # The wall clock stands still, a minute before the start.
            with Race(folder=folder, wrap=fake_clock("2026-12-22 09:59:00")) as race:
                race.open("Escape")
                race.key("Return")
                lines = finish_lines(race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 3))
                self.assertEqual(lines[2], "003  0:00:00")
                if not WINE_PREFIX:
                    poll("the start file's time taken", lambda: any(
                        " HERVAT start=10:00:00 regels=2 bron=startbestand" in line for line in race.journal()))

    @unittest.skipIf(WINE_PREFIX, "under wine the trace also holds up wine's own processes, started beneath it")
    def test_quick_presses_behind_slow_flushes(self):
        self.run_race("eight quick presses, every flush 400 ms", [0.3 + 0.25 * i for i in range(8)],
                      wrap=SLOW_FLUSHES)


if __name__ == "__main__":
    unittest.main()
