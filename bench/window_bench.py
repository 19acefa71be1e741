"""The whole program in a real X window, each action timed from its key
press (XTEST) to its write reaching the finish file (inotify), beside a bare
Qt program doing the same flushed writes on the same display in the same
run; then the resume of a stored race (to the main window on screen, and to
its record in the journal, which follows the window) and the program's peak
memory.

    python3 bench/window_bench.py build/tavrel build/bench/bare_writer [RUNS]

Enter records a finish: timed to the close of the flushed append. Delete
and Insert at line 1 and a bib attached to line 1 rewrite the file: timed
from the "Ja" (or Ctrl) to the rename of the new file over the old one.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import MAIN_TITLE, QUESTION_TITLE, Display, poll  # noqa: E402

SIZES = (100, 10000, 30000)

# The programs on processors of their own, away from this script and the X
# server: a program's display work after its write must not delay the wake-up
# of the script that times the write on the same processor (seen as ~2.5 ms
# added to one press in three at 30 000 lines, and to none of the bare
# program's, which draws nothing after its write).
CPUS = sorted(os.sched_getaffinity(0))
SCRIPT_CPUS = {CPUS[0]} if len(CPUS) >= 4 else set(CPUS)
SERVER_CPUS = {CPUS[1]} if len(CPUS) >= 4 else set(CPUS)
PROGRAM_CPUS = set(CPUS) - SCRIPT_CPUS - SERVER_CPUS or set(CPUS)

# Each timed key press waits until the program has done the display work of
# the action before, as between runners at a finish line.
SETTLE = 0.1
BARE_TITLE = "bare writer"

IN_CLOSE_WRITE = 0x008
IN_MOVED_TO = 0x080
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19


class FileWatch:
    """inotify on a folder: waits for the next close after a write, or rename onto, of one file."""

    def __init__(self, folder):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, folder.encode(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def drain(self):
        while select.select([self.fd], [], [], 0)[0]:
            try:
                os.read(self.fd, 65536)
            except BlockingIOError:
                return

    def wait(self, name, mask, timeout=20.0):
        """The monotonic time of the event (on `name`, or on any file for None), read as soon as it arrives."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise TimeoutError(f"no event on {name}")
            now = time.monotonic()
            data = os.read(self.fd, 65536)
            offset = 0
            while offset < len(data):
                _, event_mask, _, length = struct.unpack_from("iIII", data, offset)
                event_name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
                offset += 16 + length
                if name in (None, event_name) and event_mask & mask:
                    return now

    def close(self):
        os.close(self.fd)


class XKeys:
    """Real key events through XTEST on one X connection, which also sees windows being mapped."""

    def __init__(self, display_name):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open the display")
        self.x.XSelectInput(self.display, self.x.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)

    def code(self, name):
        return self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))

    def press(self, *names):
        """Presses the keys together (the first ones held), then lets them go; returns the press's time."""
        codes = [self.code(name) for name in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        pressed = time.monotonic()
        self.x.XFlush(self.display)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XFlush(self.display)
        return pressed

    def drain(self):
        event = ctypes.create_string_buffer(192)
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, event)

    def wait_mapped(self, title, timeout=30.0):
        """The monotonic time at which a top-level window named `title` is mapped."""
        event = ctypes.create_string_buffer(192)
        fd = self.x.XConnectionNumber(self.display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.x.XPending(self.display):
                select.select([fd], [], [], 0.05)
                continue
            self.x.XNextEvent(self.display, event)
            now = time.monotonic()
            if struct.unpack_from("i", event.raw)[0] != MAP_NOTIFY:
                continue
            window = struct.unpack_from("L", event.raw, 40)[0]
            name = ctypes.c_char_p()
            if self.x.XFetchName(self.display, window, ctypes.byref(name)) and name.value == title.encode():
                return now
        raise TimeoutError(f"window '{title}' was not mapped")


class Program:
    """The program (or the floor) running in its own folder on the display."""

    def __init__(self, display, keys, executable, lines, title):
        self.display, self.keys, self.title = display, keys, title
        self.folder = tempfile.mkdtemp(prefix="tavrel-bench-", dir=os.path.dirname(os.path.abspath(executable)))
        self.program = os.path.join(self.folder, os.path.basename(executable))
        shutil.copy2(executable, self.program)
        with open(os.path.join(self.folder, "start.txt"), "wb") as f:
            f.write(b"0:00:00\r\n")
        with open(os.path.join(self.folder, "finish.txt"), "wb") as f:
            f.write(b"".join(b"%03d  0:00:%02d  %d\r\n" % (n, n % 60, n) for n in range(1, lines + 1)))
        self.lines = lines
        self.watch = FileWatch(self.folder)
        # The journal as in a race, but in the run's own folder, removed with it.
        self.data = os.path.join(self.folder, "data")
        os.makedirs(os.path.join(self.data, "tavrel"))
        self.journal_watch = FileWatch(os.path.join(self.data, "tavrel"))
        self.process = None
        self.main = None

    def start(self):
        self.keys.drain()
        env = self.display.env()
        env["XDG_DATA_HOME"] = self.data
        self.process = subprocess.Popen([self.program], cwd=self.folder, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                                        preexec_fn=lambda: os.sched_setaffinity(0, PROGRAM_CPUS))

    def window(self, title):
        return poll(f"window '{title}'", lambda: self.process.poll() is None and self.display.windows(title), 30)[0]

    def focus(self, wid):
        self.display.xdotool("windowfocus", "--sync", wid, check=False)

    def journal_holds_the_resume(self):
        folder = os.path.join(self.data, "tavrel")
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                text = f.read()
            if b" HERVAT " in text and text.count(b" GELADEN ") == self.lines:
                return True
        return False

    def resume(self):
        """Answers the start-up question with Escape ("Annuleren"): the times until the main window is mapped
        and until the journal is seen to hold the resume's whole record (at the earliest, once the window is;
        inotify merges the close of the answer's line with the record's when neither was read yet)."""
        box = self.window(QUESTION_TITLE)
        self.focus(box)
        time.sleep(SETTLE)
        self.keys.drain()
        self.journal_watch.drain()
        pressed = self.keys.press("Escape")
        shown = self.keys.wait_mapped(self.title)
        journaled = self.journal_watch.wait(None, IN_CLOSE_WRITE)
        while not self.journal_holds_the_resume():
            journaled = self.journal_watch.wait(None, IN_CLOSE_WRITE)
        self.main = self.window(self.title)
        self.focus(self.main)
        return shown - pressed, journaled - pressed

    def open_bare(self):
        self.main = self.window(self.title)
        self.focus(self.main)

    def enter(self):
        time.sleep(SETTLE)
        self.watch.drain()
        pressed = self.keys.press("Return")
        return self.watch.wait("finish.txt", IN_CLOSE_WRITE) - pressed

    def confirmed(self, key):
        """Presses key, answers its question with Enter ("Ja"): the time from Enter to the file renamed."""
        self.keys.press(key)
        box = self.window(QUESTION_TITLE)
        self.focus(box)
        time.sleep(SETTLE)
        self.watch.drain()
        pressed = self.keys.press("Return")
        renamed = self.watch.wait("finish.txt", IN_MOVED_TO) - pressed
        poll("the question to close", lambda: box not in self.display.windows(QUESTION_TITLE), 20)
        self.focus(self.main)
        return renamed

    def drag_scrollbar_to_top(self, y):
        self.display.xdotool("mousemove", "--window", self.main, "257", str(y), "mousedown", "1",
                             "mousemove", "--window", self.main, "257", "60", "mouseup", "1")

    def select_line_1(self):
        # The list never takes the focus during a race: drag its scroll bar's
        # thumb to the top, from the bottom and then from the top (a press
        # beside the thumb pages, which the other drag undoes), and click the
        # top line, which hands the focus back to the bib-number field.
        self.drag_scrollbar_to_top(565)
        self.drag_scrollbar_to_top(135)
        self.display.xdotool("mousemove", "--window", self.main, "100", "122", "click", "1")
        time.sleep(0.05)

    def first_line(self):
        with open(os.path.join(self.folder, "finish.txt"), "rb") as f:
            return f.readline().rstrip(b"\r\n")

    def check(self, what, ok):
        if not ok:
            raise RuntimeError(f"{what}: the finish file starts with {self.first_line()!r}")

    def attach(self):
        """Types a bib and presses Ctrl on line 1: the time from Ctrl to the file renamed."""
        for digit in "77":
            self.keys.press(digit)
        time.sleep(SETTLE)
        self.watch.drain()
        pressed = self.keys.press("Control_L")
        return self.watch.wait("finish.txt", IN_MOVED_TO) - pressed

    def peak_memory_kb(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def close(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.wait()
        self.watch.close()
        self.journal_watch.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def median_ms(times):
    return statistics.median(times) * 1000


def bare_read_ms(lines, runs):
    """Reading the two race files, as bare as Python does it."""
    folder = tempfile.mkdtemp(prefix="tavrel-bench-")
    try:
        path = os.path.join(folder, "finish.txt")
        with open(path, "wb") as f:
            f.write(b"".join(b"%03d  0:00:%02d  %d\r\n" % (n, n % 60, n) for n in range(1, lines + 1)))
        times = []
        for _ in range(runs):
            started = time.monotonic()
            for name in ("finish.txt",):
                with open(os.path.join(folder, name), "rb") as f:
                    f.read()
            times.append(time.monotonic() - started)
        return median_ms(times)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure(display, keys, program, floor, runs):
    results = {}
    memory = {}
    resumed = {}  # the peak right after the resume, before any action
    for lines in (0, *SIZES):
        print(f"  {lines} lines ...", file=sys.stderr, flush=True)
        tavrel = Program(display, keys, program, lines, MAIN_TITLE)
        try:
            tavrel.start()
            resume = [tavrel.resume()]
            if lines in (0, SIZES[-1]):
                # The ratio's two resumes, a few more times for steady figures.
                for _ in range(runs - 1):
                    tavrel.close()
                    tavrel = Program(display, keys, program, lines, MAIN_TITLE)
                    tavrel.start()
                    resume.append(tavrel.resume())
            memory[lines] = resumed[lines] = tavrel.peak_memory_kb()
            results[("resume", lines)] = median_ms([shown for shown, _ in resume])
            results[("journaled", lines)] = median_ms([journaled for _, journaled in resume])
            if lines == 0:
                continue
            results[("enter", lines)] = median_ms([tavrel.enter() for _ in range(runs)])
            delete, insert, attach = [], [], []
            for _ in range(runs):
                tavrel.select_line_1()
                delete.append(tavrel.confirmed("Delete"))
                tavrel.check("delete line 1", not tavrel.first_line().endswith(b"  77"))
                tavrel.select_line_1()
                insert.append(tavrel.confirmed("Insert"))
                tavrel.check("insert before line 1", tavrel.first_line() == b"001  9:59:59")
                tavrel.select_line_1()
                attach.append(tavrel.attach())
                tavrel.check("a bib on line 1", tavrel.first_line() == b"001  9:59:59  77")
            results[("delete", lines)] = median_ms(delete)
            results[("insert", lines)] = median_ms(insert)
            results[("attach", lines)] = median_ms(attach)
            memory[lines] = tavrel.peak_memory_kb()
        finally:
            tavrel.close()

        bare = Program(display, keys, floor, lines, BARE_TITLE)
        try:
            bare.start()
            bare.open_bare()
            results[("floor enter", lines)] = median_ms([bare.enter() for _ in range(runs)])
            results[("floor replace", lines)] = median_ms([bare.confirmed("Delete") for _ in range(runs)])
        finally:
            bare.close()
    return results, memory, resumed


def main():
    # A time limit's SIGTERM unwinds like an error, so every folder and process is removed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    program, floor = (os.path.abspath(p) for p in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    display = Display()
    os.sched_setaffinity(display.process.pid, SERVER_CPUS)
    os.sched_setaffinity(0, SCRIPT_CPUS)
    try:
        keys = XKeys(display.name)
        results, memory, resumed = measure(display, keys, program, floor, runs)
    finally:
        display.close()

    print(f"window benchmark, medians of {runs} (ms); floor: the bare Qt program's same writes")
    print(f"{'lines':>6} {'enter':>7} {'floor':>7} {'ratio':>6}   {'delete':>7} {'insert':>7} {'attach':>7} "
          f"{'floor':>7} {'ratios (delete insert attach)':>30}")
    for lines in SIZES:
        r = {name: results[(name, lines)] for name in ("enter", "floor enter", "delete", "insert", "attach",
                                                       "floor replace")}
        fe, fr = r["floor enter"], r["floor replace"]
        print(f"{lines:>6} {r['enter']:7.2f} {fe:7.2f} {r['enter'] / fe:6.2f}   {r['delete']:7.2f} "
              f"{r['insert']:7.2f} {r['attach']:7.2f} {fr:7.2f}   "
              f"{r['delete'] / fr:9.2f} {r['insert'] / fr:6.2f} {r['attach'] / fr:6.2f}")
    largest = SIZES[-1]
    read = bare_read_ms(largest, runs)
    resume_floor = results[("resume", 0)] + read
    print(f"resume: 0 lines {results[('resume', 0)]:.1f} ms, {largest} lines {results[('resume', largest)]:.1f} ms, "
          f"bare read {read:.2f} ms; ratio {results[('resume', largest)] / resume_floor:.2f} (goal: within 1.5)")
    print(f"  its record in the journal, after the window: written {results[('journaled', 0)]:.1f} ms after the "
          f"answer at 0 lines, {results[('journaled', largest)]:.1f} ms at {largest} lines")
    print(f"peak memory: empty race {memory[0] / 1024:.1f} MB, {largest} lines {memory[largest] / 1024:.1f} MB, "
          f"+{(memory[largest] - memory[0]) / 1024:.1f} MB (goal: at most +5 MB)")
    # The corrections' question boxes cost about the same at any length: the
    # smallest race after the same actions, and the largest before them, show
    # what of the figure above the length costs. The first question box, the
    # first typed digit and the first lines drawn cost memory an empty race
    # never spends; the largest race over the smallest, both after the same
    # actions, is what grows with the list.
    smallest = SIZES[0]
    print(f"  beside it: {smallest} lines after the same actions "
          f"+{(memory[smallest] - memory[0]) / 1024:.1f} MB; {largest} lines right after the resume "
          f"+{(resumed[largest] - memory[0]) / 1024:.1f} MB")
    print(f"  what grows with the list: {largest} lines over {smallest}, both after the same actions, "
          f"+{(memory[largest] - memory[smallest]) / 1024:.1f} MB")
    print(f"goals at {largest} lines: enter within 1.2 of the floor, delete/insert/attach within 1.5 of the "
          f"durable replace")


if __name__ == "__main__":
    main()
