"""One short scripted race from the keyboard, for the traced and faulty runs.

Every step names what the operator does and what the race files hold after
it, with race times and the start time written as T (they depend on the
moment). A run stops at the first step after which the program shows its
error box instead.
"""

import re

from harness import ERROR_TITLE, MAIN_TITLE, QUESTION_TITLE, poll

# (step, start file after it, finish file after it)
STEPS = [
    ("start-up, OK", b"", b""),
    ("START", b"T\r\n", b""),
    ("12, Enter", b"T\r\n", b"001  T  12\r\n"),
    ("Enter", b"T\r\n", b"001  T  12\r\n002  T\r\n"),
    ("Up, Ctrl", b"T\r\n", b"001  T  \r\n002  T\r\n"),
    ("Delete, Yes", b"T\r\n", b"001  T  \r\n"),
]


def normal(content):
    return None if content is None else re.sub(rb"\d+:\d\d:\d\d", b"T", content)


def files(race):
    return normal(race.read("start.txt")), normal(race.read("finish.txt"))


def allowed_after_failing(step):
    """What the files may hold when `step` fails: as before it, or as after it."""
    if step == 0:  # the files are being created and emptied
        return {(start, finish) for start in (None, b"") for finish in (None, b"")}
    return {STEPS[step - 1][1:], STEPS[step][1:]}


class Outcome:
    def __init__(self):
        self.completed = 0        # steps done without an error
        self.failed_step = None   # the step that ended in the error box
        self.files_at_error = None


def run(race, timeout=15.0):
    """Plays the steps; on the error box, notes the files and leaves the box open."""
    outcome = Outcome()

    def error_or(check):
        def probe():
            if race.display.windows(ERROR_TITLE):
                return "error"
            if race.process.poll() is not None:
                raise AssertionError(f"the program ended ({race.process.returncode}): {race.stderr()}")
            return "done" if check() else None
        return poll("the step's effect or the error box", probe, timeout)

    for index, (step, start, finish) in enumerate(STEPS):
        if step == "start-up, OK":
            found = error_or(lambda: race.display.windows(QUESTION_TITLE))
            if found == "done":
                race.answer(QUESTION_TITLE, "Return")
                found = error_or(lambda: race.display.windows(MAIN_TITLE))
                if found == "done":
                    race.main_window = race.display.windows(MAIN_TITLE)[0]
                    race.focus(race.main_window)
        else:
            if step == "START":
                race.key("Return")
            elif step == "12, Enter":
                race.type("12")
                race.key("Return")
            elif step == "Enter":
                race.key("Return")
            elif step == "Up, Ctrl":
                race.key("Up")
                race.ctrl()
            elif step == "Delete, Yes":
                race.key("Delete")
                if error_or(lambda: race.display.windows(QUESTION_TITLE)) == "done":
                    race.answer(QUESTION_TITLE, "Return")
            found = error_or(lambda: files(race) == (start, finish))
        if found == "done":
            # A failure can come just after the step's files are in place (the
            # folder's flush after a rename). Once the program waits for its
            # next event the step has ended, and a failure has put its message
            # on stderr before its box.
            race.wait_idle(timeout)
            if "mislukt" in race.stderr():
                poll("the error box", lambda: race.display.windows(ERROR_TITLE), timeout)
            if race.display.windows(ERROR_TITLE):
                found = "error"
        if found == "error":
            # The box is up: the step that failed has written all it will.
            outcome.failed_step = index
            outcome.files_at_error = files(race)
            return outcome
        outcome.completed = index + 1
    return outcome
