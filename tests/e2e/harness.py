"""Runs the built program in a real X window and drives it as an operator.

Each Race gets its own X server (Xvfb) and its own folder holding a copy of
the executable, so the race files it writes are its own. Keys go through
XTEST (xdotool without --window), the way a keyboard's would. Every wait is
a poll with a time bound.

A Windows build's program (TAVREL_WINE_PREFIX set) runs under wine, in that
prefix; it names its files by their Windows paths (see shown_path).
"""

import contextlib
import glob
import os
import platform
import random
import re
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

EXECUTABLE = os.environ.get("TAVREL_EXECUTABLE", "build/tavrel")

# The program refuses a race folder that a restart of the computer empties:
# where /tmp is such a file system, the tests' folders go to /var/tmp, which
# a restart keeps.
if subprocess.run(["stat", "-f", "-c", "%T", tempfile.gettempdir()], capture_output=True,
                  text=True).stdout.strip() in ("tmpfs", "ramfs"):
    tempfile.tempdir = "/var/tmp"
PROGRAM_NAME = os.path.basename(EXECUTABLE)
WINE_PREFIX = os.environ.get("TAVREL_WINE_PREFIX")
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "wine-run.sh")
# What goes before a Windows program on the command line.
RUNNER = [WINE_RUN, WINE_PREFIX] if WINE_PREFIX else []
# A window's bound: under wine, the first program of a test run also starts wine's services.
WINDOW_TIMEOUT = 30.0 if WINE_PREFIX else 10.0

MAIN_TITLE = "Tavrel voor verwerking van uitslagen"
QUESTION_TITLE = "Opgelet"
ERROR_TITLE = "Tavrel"

# The system calls a thread waits in for its next event, by machine.
WAITING_CALLS = {"x86_64": {7, 271}, "aarch64": {73}}  # poll, ppoll
READ_CALLS = {"x86_64": 0, "aarch64": 63}

# One finish line as the program writes it: number, race time, maybe a bib.
LINE = re.compile(rb"\d{3,}  \d+:\d\d:\d\d(  \d*)?\r\n")
START_LINE = re.compile(rb"\d{1,2}:\d\d:\d\d\r\n")


def shown_path(path):
    """`path` as the program names it: under wine, the drive Z: maps the host's root."""
    if not WINE_PREFIX:
        return path
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# What a program of the tests gets for a bus: none ("disabled:" is no address at all, so the
# library neither connects nor starts a daemon of its own).
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "disabled:", "DBUS_SYSTEM_BUS_ADDRESS": "disabled:"}
# The processes that start a session bus for a program that finds none.
BUS_DAEMONS = ("dbus-daemon", "dbus-launch")


class Timeout(AssertionError):
    """A wait that ran out of time."""


def poll(what, check, timeout=10.0, interval=0.05):
    """Calls check() until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout(f"timed out waiting for {what}")
        time.sleep(interval)


def _process_start(pid):
    """When the process `pid` began, in clock ticks since boot; None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(") ", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return None


class Display:
    """A private X server.

    Its number is drawn at random from a wide range, so that it is never one
    that another test's server has just given up: a server that is still
    shutting down can take the new one's socket file with it. It never
    resets: by default an X server resets when its last client leaves, and
    a program connecting just then is refused or cut off.

    With `window_manager`, a real one (openbox) runs on it, as on a desktop:
    windows get frames, and a click gives the focus; `taskbar` pixels at the
    bottom of the screen are kept from its windows, as a taskbar's are.

    `screen` is its size ("1366x768"); `dpi`, when given, the dots per inch
    that programs are told to draw at (Xft.dpi, which Qt scales by);
    `keyboard`, when given, the layout of its keyboard ("be": Belgian AZERTY).

    Its programs get no D-Bus (see env): without a session bus in its
    environment, Qt would start one through the display, a daemon that
    outlives the program. One found still running at close() is ended, and
    close() fails.
    """

    def __init__(self, window_manager=False, screen="1280x1024", dpi=None, taskbar=0, keyboard=None):
        self.runtime = tempfile.mkdtemp(prefix="tavrel-xdg-")
        self.window_manager = None
        self.screen = screen
        for _ in range(20):
            number = random.randrange(1000, 30000)
            if self._start(number) and self._answers():
                if dpi:
                    subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=self.env(),
                                   check=True)
                if keyboard:
                    subprocess.run(["setxkbmap", "-layout", keyboard], env=self.env(), check=True)
                if window_manager:
                    # It is at work once it has run its start-up command. It
                    # names itself on the root window before that, and a window
                    # mapped between the two may never be shown.
                    ready = os.path.join(self.runtime, "window-manager-ready")
                    config = []
                    if taskbar:
                        with open("/etc/xdg/openbox/rc.xml") as f:
                            rc = f.read()
                        rc = re.sub(r"<margins>.*?</margins>", f"<margins><bottom>{taskbar}</bottom></margins>", rc,
                                    flags=re.S)
                        path = os.path.join(self.runtime, "openbox-rc.xml")
                        with open(path, "w") as f:
                            f.write(rc)
                        config = ["--config-file", path]
                    self.window_manager = subprocess.Popen(
                        ["openbox", "--sm-disable", *config, "--startup", "touch " + shlex.quote(ready)],
                        env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    try:
                        poll("the window manager", lambda: os.path.exists(ready))
                    except Timeout:
                        self.close()
                        raise
                return
            self.close(keep_runtime=True)
        self.close()
        raise RuntimeError("no X server could be started")

    def _start(self, number):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", f"{self.screen}x24",
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        reported = b""
        with os.fdopen(read_end, "rb") as reader:
            while not reported.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    return False  # the number was taken: Xvfb ended
                reported += chunk
        self.name = ":" + reported.decode().strip()
        self.began = _process_start(self.process.pid)
        return True

    def _answers(self):
        return subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env(), capture_output=True).returncode == 0

    def env(self):
        """The environment of a program on this display: its own runtime folder, and no bus, neither
        the session's nor the system's; a test that wants one passes its own address over these."""
        env = dict(os.environ)
        env.update(DISPLAY=self.name, XDG_RUNTIME_DIR=self.runtime, **NO_BUS)
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True)
        if check and result.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def work_area(self):
        """The part of the screen for windows, as the window manager says (else the screen): x, y, width, height."""
        out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=self.env(), capture_output=True,
                             text=True).stdout
        numbers = re.findall(r"\d+", out.split("=", 1)[1]) if "=" in out else []
        if len(numbers) >= 4:
            return tuple(int(n) for n in numbers[:4])
        width, height = (int(n) for n in self.screen.split("x"))
        return 0, 0, width, height

    def windows(self, title):
        out = self.xdotool("search", "--all", "--onlyvisible", "--name", f"^{re.escape(title)}$", check=False)
        return [line for line in out.split() if line]

    def save_window(self, wid, path):
        """The window `wid` with the frame its window manager gave it (if any), as a PNG."""
        frame = wid
        while True:
            tree = subprocess.run(["xwininfo", "-tree", "-id", frame], env=self.env(), check=True,
                                  capture_output=True, text=True).stdout
            root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
            if parent == root:
                break
            frame = parent
        dump = subprocess.run(["xwd", "-silent", "-id", frame], env=self.env(), check=True,
                              capture_output=True).stdout
        with open(path, "wb") as f:
            f.write(xwd_to_png(dump))

    def bus_daemons(self):
        """The bus daemons started for programs on this display and still running: {pid: name}.
        They carry its DISPLAY and began after its server did: one that an earlier display of the
        same number left behind is none of its own."""
        name, began = getattr(self, "name", None), getattr(self, "began", None)
        if name is None or began is None:
            return {}
        found = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    command, rest = f.read().split(" (", 1)[1].rsplit(") ", 1)
                fields = rest.split()
                if command not in BUS_DAEMONS or fields[0] == "Z" or int(fields[19]) < began:
                    continue
                with open(f"/proc/{entry}/environ", "rb") as f:
                    environment = f.read().split(b"\0")
            except (OSError, IndexError, ValueError):
                continue
            if b"DISPLAY=" + name.encode() in environment:
                found[int(entry)] = command
        return found

    def close(self, keep_runtime=False):
        left = self.bus_daemons()
        for pid in left:
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)
        for process in (getattr(self, "window_manager", None), getattr(self, "process", None)):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if not keep_runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
        if left:
            raise AssertionError(f"a bus daemon was left running for display {self.name}: {left}")


@contextlib.contextmanager
def scratch_folder(prefix):
    """A fresh empty folder whose name begins with `prefix`, removed afterwards."""
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def data_folder():
    """A fresh folder to stand for the user's data folder, removed afterwards."""
    return scratch_folder("tavrel-data-")


@contextlib.contextmanager
def race_folder():
    """A fresh folder holding a copy of the program, removed afterwards."""
    folder = tempfile.mkdtemp(prefix="tavrel-e2e-")
    os.chmod(folder, 0o755)
    shutil.copy2(EXECUTABLE, os.path.join(folder, PROGRAM_NAME))
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# libfaketime, preloaded by the tests themselves: its `faketime` command keeps
# a semaphore per process id in /dev/shm that a killed run leaves behind, and
# a later run that gets the same process id then fails to start.
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def fake_clock(moment, frozen=True):
    """What goes before the program's command line so that its wall clock
    reads `moment` ("YYYY-MM-DD hh:mm:ss", local time): standing still there,
    or running on from it. Its timers keep the real monotonic clock, so the
    window goes on working either way."""
    return ["env", "LD_PRELOAD=" + FAKETIME_LIBRARY, "FAKETIME=" + (moment if frozen else "@" + moment),
            "FAKETIME_DONT_FAKE_MONOTONIC=1"]


class Race:
    """One run of the program in `folder`, on its own display.

    `wrap` goes before the executable on the command line (strace, runuser);
    `launch` replaces the whole command when the folder needs setting up in
    the same process (a private mount); `env` is added to the program's
    environment, over the display's (a FakeWallClock's, say, or the
    addresses of a bus of the test's own in DBUS_SESSION_BUS_ADDRESS and
    DBUS_SYSTEM_BUS_ADDRESS, where by default it has none); `window_manager`
    runs one on the display, and `screen`, `dpi`, `taskbar` and `keyboard`
    describe it (see Display).
    `data` stands for the user's data folder (XDG_DATA_HOME), where the
    journal and the emergency copies go; by default a fresh one of this run's
    own, so no test writes into the data folder of whoever runs it.
    """

    running = set()  # the races started and not yet closed

    def __init__(self, folder=None, wrap=(), launch=None, copy=True, private_mount=False, env=None,
                 window_manager=False, data=None, screen="1280x1024", dpi=None, taskbar=0, keyboard=None):
        self.owns_folder = folder is None
        self.owns_data = data is None
        self.data = data or tempfile.mkdtemp(prefix="tavrel-data-")
        # A folder mounted in the program's own namespace is seen through /proc.
        self.private_mount = private_mount
        self.folder = folder or tempfile.mkdtemp(prefix="tavrel-e2e-")
        self.program = os.path.join(self.folder, PROGRAM_NAME)
        if copy and not os.path.exists(self.program):
            shutil.copy2(EXECUTABLE, self.program)
        self.display = Display(window_manager, screen, dpi, taskbar, keyboard)
        if WINE_PREFIX:
            # The prefix is made on first use, which takes long on a loaded machine: before the
            # program starts, so that the time bounds of its windows count its own start alone.
            try:
                subprocess.run([WINE_RUN, WINE_PREFIX], env=self.display.env(), check=True, timeout=300)
            except BaseException:
                self.display.close()
                raise
        self.main_window = None
        self.stderr_path = os.path.join(tempfile.gettempdir(), f"tavrel-stderr-{os.getpid()}-{id(self)}")
        self.stderr_file = open(self.stderr_path, "wb")
        command = launch if launch else [*wrap, *RUNNER, self.program]
        env = {**self.display.env(), "XDG_DATA_HOME": self.data, **(env or {})}
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr_file, start_new_session=True)
        Race.running.add(self)

    # --- ending -----------------------------------------------------------

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        try:
            self.display.close()
        finally:
            self._close_rest()

    def _close_rest(self):
        Race.running.discard(self)
        if WINE_PREFIX and not any(race.process.poll() is None for race in Race.running):
            # Wine's own processes keep the display they started on: the next program must start
            # wine anew, on its own display.
            subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=WINE_PREFIX), timeout=60,
                           check=False)
        if not self.stderr_file.closed:
            self.stderr_file.close()
            os.unlink(self.stderr_path)
        if self.owns_folder:
            shutil.rmtree(self.folder, ignore_errors=True)
        if self.owns_data:
            shutil.rmtree(self.data, ignore_errors=True)

    def kill(self):
        """SIGKILL, as a crash or a pulled plug would end it."""
        os.killpg(self.process.pid, signal.SIGKILL)
        return self.process.wait()

    def dismiss_error(self):
        """Answers the error box with Enter and returns the exit status."""
        self.answer(ERROR_TITLE, "Return")
        return self.wait_exit()

    def wait_exit(self, timeout=10.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("the program did not end") from None

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def program_pid(self):
        """The program's own process: the one started, or the one that what
        went before it on the command line (strace, runuser) started. Under
        wine it is the one started: the runner and wine exec it in place."""
        if WINE_PREFIX:
            return self.process.pid

        def found():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended ({self.process.returncode}): {self.stderr()}")
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    with open(f"/proc/{entry}/comm") as f:
                        name = f.read().strip()
                except OSError:
                    continue
                if int(fields[3]) == self.process.pid and name == "tavrel":
                    return int(entry)
            return None
        return poll("the program's process", found)

    def wait_idle(self, timeout=10.0):
        """Waits until the program's main thread waits for its next event:
        whatever an earlier key started has ended by then, whether it wrote
        its files or is showing a box."""
        pid = self.program_pid()
        waiting = WAITING_CALLS[platform.machine()]
        if WINE_PREFIX:
            # Under wine a thread waits for its events in a read of its reply pipe from wineserver.
            waiting = waiting | {READ_CALLS[platform.machine()]}

        def idle():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended ({self.process.returncode}): {self.stderr()}")
            try:
                with open(f"/proc/{pid}/syscall") as f:
                    call = f.read().split()[0]
            except (OSError, IndexError):
                return False
            return call.isdigit() and int(call) in waiting
        poll("the program to wait for its next event", idle, timeout, interval=0.01)

    # --- windows ------------------------------------------------------------

    def window(self, title, timeout=WINDOW_TIMEOUT):
        def found():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended ({self.process.returncode}) while waiting for "
                                     f"'{title}': {self.stderr()}")
            return self.display.windows(title)
        return poll(f"window '{title}'", found, timeout)[0]

    def focus(self, wid):
        # What a window manager would do: give the window the input focus.
        self.display.xdotool("windowfocus", "--sync", wid, check=False)

    def answer(self, title, key):
        """Answers the box `title` with `key` (Return: the default, Escape: the other)."""
        box = self.window(title)
        self.focus(box)
        self.display.xdotool("key", key)
        poll(f"box '{title}' to close", lambda: box not in self.display.windows(title) or
             self.process.poll() is not None)
        if self.process.poll() is None and self.main_window:
            self.focus(self.main_window)

    def open(self, answer="Return"):
        """Waits for the start-up question, answers it, and waits for the window."""
        self.answer(QUESTION_TITLE, answer)
        self.main_window = self.window(MAIN_TITLE)
        self.focus(self.main_window)
        return self.main_window

    def _xwd(self):
        return subprocess.run(["xwd", "-silent", "-id", self.main_window], env=self.display.env(), check=True,
                              capture_output=True).stdout

    def screenshot(self, path):
        """The main window as the X server shows it, as a PNG."""
        with open(path, "wb") as f:
            f.write(xwd_to_png(self._xwd()))

    def image(self):
        """The main window's pixels as the X server shows them (an Image)."""
        return xwd_image(self._xwd())

    # --- keys -----------------------------------------------------------------

    def key(self, *keys):
        for name in keys:
            self.display.xdotool("key", name)

    def timed_key(self, name):
        """Presses a key; returns the wall-clock times (time.time()) just
        before and just after, between which the key went down."""
        before = time.time()
        self.display.xdotool("key", name)
        return before, time.time()

    def type(self, text):
        self.display.xdotool("type", "--delay", "20", text)

    def ctrl(self):
        """The Ctrl key by itself, pressed and let go."""
        self.display.xdotool("keydown", "Control_L")
        self.display.xdotool("keyup", "Control_L")

    def hold(self, key, seconds):
        """Holds `key` down for `seconds`: the X server repeats it meanwhile."""
        self.display.xdotool("keydown", key)
        time.sleep(seconds)
        self.display.xdotool("keyup", key)

    def num_lock(self):
        """Whether NumLock is on, as the X server says."""
        out = subprocess.run(["xset", "q"], env=self.display.env(), capture_output=True, text=True,
                             check=True).stdout
        state = re.search(r"Num Lock:\s+(on|off)", out)
        assert state, f"no NumLock state in: {out}"
        return state.group(1) == "on"

    def set_num_lock(self, on):
        if self.num_lock() != on:
            self.display.xdotool("key", "Num_Lock")
        poll(f"NumLock {'on' if on else 'off'}", lambda: self.num_lock() == on)

    # --- mouse ----------------------------------------------------------------

    def click(self, x, y):
        """A real click at (x, y) inside the main window."""
        self.display.xdotool("mousemove", "--window", self.main_window, str(x), str(y), "click", "1")

    def click_screen(self, x, y):
        """A real click at (x, y) of the screen."""
        self.display.xdotool("mousemove", str(x), str(y), "click", "1")

    def frame_extents(self):
        """The window manager's frame around the main window: left, right, top, bottom (0 without one)."""
        out = subprocess.run(["xprop", "-id", self.main_window, "_NET_FRAME_EXTENTS"], env=self.display.env(),
                             capture_output=True, text=True).stdout
        numbers = re.findall(r"\d+", out.split("=", 1)[1]) if "=" in out else []
        return tuple(int(n) for n in numbers[:4]) if len(numbers) >= 4 else (0, 0, 0, 0)

    def client_geometry(self):
        """The main window's inside on the screen, as the X server has it: x, y, width, height."""
        out = subprocess.run(["xwininfo", "-id", self.main_window], env=self.display.env(), capture_output=True,
                             text=True, check=True).stdout
        values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", out,
                                 re.M))
        return tuple(int(values[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    # --- files --------------------------------------------------------------

    def path(self, name):
        if self.private_mount:
            return f"/proc/{self.process.pid}/root{self.folder}/{name}"
        return os.path.join(self.folder, name)

    def read(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def journal(self):
        """The lines of the race folder's journal, without their line ends; [] when there is none."""
        names = glob.glob(os.path.join(self.data, "tavrel", "journaal-*.txt"))
        if WINE_PREFIX:
            # In the prefix's %LOCALAPPDATA%, which holds the journals of every race folder of the
            # test run: this one's bears the folder's name.
            names = glob.glob(os.path.join(WINE_PREFIX, "drive_c", "users", "*", "AppData", "Local", "tavrel",
                                           f"journaal-{os.path.basename(self.folder)}-*.txt"))
        assert len(names) <= 1, f"more than one journal: {names}"
        if not names:
            return []
        with open(names[0], "rb") as f:
            return f.read().decode().split("\r\n")[:-1]

    def emergency_copies(self):
        """{folder: (start file, finish file)} of every emergency copy in the data folder."""
        copies = {}
        for folder in sorted(glob.glob(os.path.join(self.data, "tavrel", "noodkopie-*"))):
            contents = []
            for name in ("start.txt", "finish.txt"):
                with open(os.path.join(folder, name), "rb") as f:
                    contents.append(f.read())
            copies[folder] = tuple(contents)
        return copies

    def wait_file(self, name, matches, timeout=10.0):
        """Waits until `matches(content)` holds, and still holds at the next poll."""
        def settled():
            content = self.read(name)
            if content is None or not matches(content):
                return None
            time.sleep(0.05)
            again = self.read(name)
            return (again,) if again == content else None
        try:
            return poll(f"{name} to match", settled, timeout)[0]
        except Timeout:
            content = self.read(name)
            shown = content if content is None or len(content) <= 300 else b"..." + content[-300:]
            raise Timeout(f"timed out waiting for {name} to match; it holds {shown!r}") from None


class FakeWallClock:
    """A wall clock for the program that the test moves while it runs
    (libfaketime, reading the offset from a file at every reading): it starts
    at `start` (local time in the zone `tz`) and runs on at the pace of real
    time, by whole seconds from the real clock; step() sets it on or back.
    The monotonic clocks stay real."""

    def __init__(self, start, tz="Europe/Amsterdam"):
        import zoneinfo
        self.tz = tz
        self.zone = zoneinfo.ZoneInfo(tz)
        handle, self.file = tempfile.mkstemp(prefix="tavrel-faketime-")
        os.close(handle)
        self.set(start)

    def set(self, start):
        """Sets the clock to `start` ("2026-10-25 02:59:51", local time) now."""
        import datetime
        target = datetime.datetime.fromisoformat(start).replace(tzinfo=self.zone).timestamp()
        self.offset = round(target - time.time())
        self._write()

    def _write(self):
        # Whole, or the program could read half a line: write aside, then rename.
        with open(self.file + ".new", "w") as f:
            f.write(f"{self.offset:+d}\n")
        os.replace(self.file + ".new", self.file)

    def step(self, seconds):
        self.offset += seconds
        self._write()

    def env(self):
        return {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME_TIMESTAMP_FILE": self.file, "FAKETIME_NO_CACHE": "1",
                "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": self.tz}

    def time_of_day(self, real):
        """The program's time of day (H:MM:SS) at the real time `real`, as it is now set."""
        import datetime
        local = datetime.datetime.fromtimestamp(real + self.offset, self.zone)
        return f"{local.hour}:{local.minute:02d}:{local.second:02d}"

    def close(self):
        os.unlink(self.file)


class Image:
    """The pixels of a window: width, height, and at(x, y) as (red, green, blue)."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def share(self, box, matches):
        """The share of the pixels in `box` (x, y, width, height) for which matches((r, g, b)) holds."""
        x0, y0, width, height = box
        hits = sum(1 for y in range(y0, y0 + height) for x in range(x0, x0 + width) if matches(self.at(x, y)))
        return hits / (width * height)


def xwd_image(dump):
    """An xwd dump of a true-colour window of 24 or 32 bits a pixel as an Image."""
    fields = struct.unpack(">25I", dump[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    masks = fields[14:17]
    if bits_per_pixel not in (24, 32) or masks != (0xFF0000, 0xFF00, 0xFF):
        raise ValueError(f"not a true-colour dump: {bits_per_pixel} bits, masks {masks}")
    pixels = dump[header_size + 12 * ncolors:]
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    rgb = bytearray()
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        for x in range(0, width * step, step):
            value = int.from_bytes(row[x:x + step], order)
            rgb += bytes(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF))
    return Image(width, height, bytes(rgb))


def xwd_to_png(dump):
    """An xwd dump of a true-colour window of 24 or 32 bits a pixel as a PNG."""
    image = xwd_image(dump)
    width, height = image.width, image.height
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        rows += image.rgb[3 * y * width:3 * (y + 1) * width]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def finish_lines(content):
    """The finish file as its lines, each checked to be whole."""
    assert content is not None, "no finish file"
    lines = content.split(b"\r\n")
    assert lines[-1] == b"", f"a torn last line: {content[-40:]!r}"
    for line in lines[:-1]:
        assert LINE.fullmatch(line + b"\r\n"), f"not a finish line: {line!r}"
    return [line.decode() for line in lines[:-1]]


def shape(lines):
    """The lines with their race times left out, for comparing with what was typed."""
    return [re.sub(r"  \d+:\d\d:\d\d", "  T", line) for line in lines]
