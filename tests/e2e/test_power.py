"""The computer's power through a race: kept awake by the desktop's own
services on a bus of the test's own, the battery from UPower or the
kernel's power supplies, a sleep as the program's clocks see it, and the
bell while another program has the keyboard.

Every desktop service is a python3-dbusmock mock on a private bus that
serves as both the session and the system bus; the test ends the bus, the
mocks and the program. Under wine: the thread's execution state, the
battery wine reads from the kernel's power supplies, and MessageBeep's
bell."""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from harness import PROGRAM_NAME, RUNNER, START_LINE, WINE_PREFIX, Race, finish_lines, poll, race_folder

SYSTEM_PYTHON = "/usr/bin/python3"  # where Debian's python3-dbusmock lives
MOCKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mocks")
SLEEP_CLOCK = os.environ.get("TAVREL_SLEEP_CLOCK") and os.path.abspath(os.environ["TAVREL_SLEEP_CLOCK"])
BELL_LISTENER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bell_listener.py")


class Bus:
    """A private D-Bus daemon and the mocks on it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tavrel-bus-")
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        self.mocks = []
        self.logs = {}

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "DBUS_SYSTEM_BUS_ADDRESS": self.address}

    def mock(self, template, name, parameters=None):
        """Starts a mock of `template` (dbusmock's own, or a file in mocks/)
        owning `name`; returns the path of the log of the calls it gets."""
        log = os.path.join(self.folder, f"{len(self.mocks)}.log")
        command = [SYSTEM_PYTHON, "-m", "dbusmock", "--template", template, "-l", log]
        if parameters:
            command += ["-p", json.dumps(parameters)]
        self.mocks.append(subprocess.Popen(command, env={**os.environ, **self.env()},
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.logs[log] = (self.mocks[-1], name)
        poll(f"{name} on the bus", lambda: self.has_owner(name))
        return log

    def end(self, log):
        """Ends the mock whose log is `log`, as a service that stops or crashes."""
        process, name = self.logs[log]
        process.terminate()
        process.wait()
        poll(f"{name} gone from the bus", lambda: not self.has_owner(name))

    def has_owner(self, name):
        return "boolean true" in self.send("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus.NameHasOwner", f"string:{name}")

    def send(self, destination, path, method, *arguments):
        return subprocess.run(["dbus-send", f"--bus={self.address}", "--print-reply", f"--dest={destination}",
                               path, method, *arguments], capture_output=True, text=True, check=False).stdout

    def close(self):
        for mock in self.mocks:
            mock.terminate()
            mock.wait()
        self.daemon.terminate()
        self.daemon.wait()
        self.daemon.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def read(path):
    with open(path) as f:
        return f.read()


def entries(race, action):
    """The journal's entries of `action`, without their time stamps."""
    return [line.split(" ", 2)[2] for line in race.journal() if line.split(" ")[2:3] == [action]]


def start(race):
    race.open("Return")
    race.key("Return")
    race.wait_file("start.txt", START_LINE.fullmatch)


def screen_saver(bus, **parameters):
    return bus.mock(os.path.join(MOCKS, "screensaver.py"), "org.freedesktop.ScreenSaver", parameters)


# A battery at 8 % (400000 of 5000000), the charger out, in the program's own
# mount namespace.
BATTERY_AT_8 = ('set -e; mount -t tmpfs none /sys/class/power_supply; cd /sys/class/power_supply; '
                'mkdir BAT0 AC; echo Battery > BAT0/type; echo Discharging > BAT0/status; echo 1 > BAT0/present; '
                'echo 400000 > BAT0/charge_now; echo 5000000 > BAT0/charge_full; '
                'echo 5000000 > BAT0/charge_full_design; echo 12000000 > BAT0/voltage_now; '
                'echo Mains > AC/type; echo 0 > AC/online; exec "$@"')

linux_only = unittest.skipIf(WINE_PREFIX, "the desktop's services over D-Bus are Linux's")


@linux_only
class KeptAwake(unittest.TestCase):
    def test_the_screen_saver_is_asked_at_the_start_and_given_back_at_the_end(self):
        with Bus() as bus:
            log = screen_saver(bus)
            with Race(env=bus.env(), window_manager=True) as race:
                race.open("Return")
                race.wait_idle()
                self.assertNotIn("Inhibit", read(log), "awaiting the start, nothing is at stake")
                race.key("Return")
                poll("the journal", lambda: entries(race, "WAKKER"))
                self.assertEqual(entries(race, "WAKKER"), ['WAKKER via="org.freedesktop.ScreenSaver"'])
                self.assertIn('Inhibit "tavrel" "Een wedstrijd loopt: de aankomsten worden genoteerd"', read(log))
                self.assertEqual(entries(race, "SLAAPSTAND_MOGELIJK"), [])
                race.key("alt+F4")
                self.assertEqual(race.wait_exit(), 0)
                poll("the cookie back", lambda: "UnInhibit 1234" in read(log))

    def test_a_screen_saver_that_restarts_during_the_race_is_asked_again(self):
        with Bus() as bus:
            first = screen_saver(bus)
            with Race(env=bus.env(), window_manager=True) as race:
                start(race)
                poll("the journal", lambda: entries(race, "WAKKER"))
                bus.end(first)
                poll("the loss in the journal", lambda: entries(race, "SLAAPSTAND_MOGELIJK"))
                self.assertEqual(entries(race, "SLAAPSTAND_MOGELIJK"),
                                 ['SLAAPSTAND_MOGELIJK reden="org.freedesktop.ScreenSaver is van de sessiebus '
                                  'verdwenen"'])
                second = screen_saver(bus)
                poll("kept awake again", lambda: len(entries(race, "WAKKER")) == 2)
                self.assertEqual(entries(race, "WAKKER"), ['WAKKER via="org.freedesktop.ScreenSaver"'] * 2)
                self.assertIn('Inhibit "tavrel" "Een wedstrijd loopt: de aankomsten worden genoteerd"', read(second))
                race.key("alt+F4")
                self.assertEqual(race.wait_exit(), 0)
                poll("the new cookie back", lambda: "UnInhibit 1234" in read(second))

    def test_a_screen_saver_that_appears_after_the_start_is_asked(self):
        with Bus() as bus:
            with Race(env=bus.env(), window_manager=True) as race:
                start(race)
                poll("nothing to ask", lambda: entries(race, "SLAAPSTAND_MOGELIJK"))
                late = screen_saver(bus)
                poll("kept awake", lambda: entries(race, "WAKKER"))
                self.assertEqual(entries(race, "WAKKER"), ['WAKKER via="org.freedesktop.ScreenSaver"'])
                self.assertIn("Inhibit", read(late))
                race.key("alt+F4")
                self.assertEqual(race.wait_exit(), 0)
                poll("the cookie back", lambda: "UnInhibit 1234" in read(late))

    def test_every_desktop_service_there_is_taken(self):
        with Bus() as bus:
            saver = screen_saver(bus)
            session = bus.mock(os.path.join(MOCKS, "gnome_session.py"), "org.gnome.SessionManager")
            power = bus.mock(os.path.join(MOCKS, "power_management.py"), "org.freedesktop.PowerManagement")
            with Race(env=bus.env(), window_manager=True) as race:
                start(race)
                poll("all three in the journal", lambda: len(entries(race, "WAKKER")) == 3)
                self.assertEqual(sorted(entries(race, "WAKKER")),
                                 ['WAKKER via="org.freedesktop.PowerManagement.Inhibit"',
                                  'WAKKER via="org.freedesktop.ScreenSaver"', 'WAKKER via="org.gnome.SessionManager"'])
                self.assertIn("Inhibit", read(saver))
                self.assertIn("Inhibit", read(power))
                # The idle and the suspend.
                self.assertIn('Inhibit "tavrel" 0 "Een wedstrijd loopt: de aankomsten worden genoteerd" 12',
                              read(session))
                race.key("alt+F4")
                self.assertEqual(race.wait_exit(), 0)
                poll("every cookie back", lambda: "UnInhibit 1234" in read(saver) and "Uninhibit 77" in read(session)
                     and "UnInhibit 5" in read(power))

    def test_the_portal_where_it_runs_is_taken_alone(self):
        with Bus() as bus:
            portal = bus.mock(os.path.join(MOCKS, "portal.py"), "org.freedesktop.portal.Desktop")
            saver = screen_saver(bus)
            with Race(env=bus.env(), window_manager=True) as race:
                start(race)
                poll("the journal", lambda: entries(race, "WAKKER"))
                self.assertEqual(entries(race, "WAKKER"), ['WAKKER via="org.freedesktop.portal.Inhibit"'])
                # The suspend and the idle, with the reason.
                self.assertRegex(read(portal), r'Inhibit "" 12 .*Een wedstrijd loopt')
                self.assertNotIn("Inhibit", read(saver))
                race.key("alt+F4")
                self.assertEqual(race.wait_exit(), 0)
                poll("the request closed", lambda: "Close" in read(portal))

    def test_loginds_notice_of_a_coming_sleep_is_journaled_in_race_time(self):
        with Bus() as bus:
            bus.mock("logind", "org.freedesktop.login1")
            with Race(env=bus.env()) as race:
                start(race)
                poll("the watch at work", lambda: entries(race, "SLAAPSTAND_MOGELIJK"))
                subprocess.run(["gdbus", "call", "--address", bus.address, "--dest", "org.freedesktop.login1",
                                "--object-path", "/org/freedesktop/login1", "--method",
                                "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager",
                                "PrepareForSleep", "b", "[<true>]"], check=True, capture_output=True)
                poll("the journal", lambda: entries(race, "SLAAP"))
                [coming] = entries(race, "SLAAP")
                self.assertRegex(coming, r"^SLAAP wedstrijdtijd=0:00:\d\d$")

    def test_nothing_that_keeps_it_awake_is_journaled_with_what_was_tried(self):
        cases = [
            ("no bus at all", None, 'reden="geen sessiebus: fout van het systeem: '),
            ("a bus address that is no address", {"address": "nonsense"},
             'reden="geen sessiebus: fout van het systeem: '),
            ("no service on the bus", {}, 'reden="geen van org.freedesktop.portal.Desktop, '
                                          'org.freedesktop.ScreenSaver, org.gnome.SessionManager, '
                                          'org.freedesktop.PowerManagement"'),
            ("the screen saver refuses", {"refuse": True},
             'reden="Inhibit van org.freedesktop.ScreenSaver is mislukt: fout van het systeem: Niet toegestaan"'),
        ]
        for name, saver, reason in cases:
            with self.subTest(name), Bus() as bus:
                if saver and "address" in saver:
                    env = {"DBUS_SESSION_BUS_ADDRESS": saver["address"], "DBUS_SYSTEM_BUS_ADDRESS": "disabled:"}
                elif saver is not None:
                    if saver:
                        screen_saver(bus, **saver)
                    env = bus.env()
                else:
                    env = {"DBUS_SESSION_BUS_ADDRESS": "disabled:", "DBUS_SYSTEM_BUS_ADDRESS": "disabled:"}
                with Race(env=env) as race:
                    start(race)
                    poll("the journal", lambda: entries(race, "SLAAPSTAND_MOGELIJK"))
                    [refused] = entries(race, "SLAAPSTAND_MOGELIJK")
                    self.assertIn(reason, refused)
                    self.assertEqual(entries(race, "WAKKER"), [])


class Battery(unittest.TestCase):
    @linux_only
    def test_upowers_battery_is_journaled_at_each_change_and_its_band_rings_once(self):
        with Bus() as bus:
            bus.mock("upower", "org.freedesktop.UPower", {"OnBattery": True})

            def display_device(percentage, state):
                bus.send("org.freedesktop.UPower", "/org/freedesktop/UPower",
                         "org.freedesktop.DBus.Mock.SetupDisplayDevice", "uint32:2", f"uint32:{state}",
                         f"double:{percentage}", "double:20.0", "double:50.0", "double:5.0", "int64:600",
                         "int64:0", "boolean:true", "string:battery", "uint32:1")

            display_device(45.0, 2)
            with Race(env=bus.env()) as race, Bells(race) as bells:
                start(race)
                poll("on battery", lambda: entries(race, "STROOM"))
                self.assertEqual(entries(race, "STROOM"), ["STROOM bron=batterij lading=45"])
                # Followed as UPower tells of the change, not at the next read.
                display_device(8.0, 2)
                poll("the step down", lambda: entries(race, "BATTERIJ_LAAG"))
                self.assertEqual(entries(race, "BATTERIJ_LAAG"), ["BATTERIJ_LAAG lading=8"])
                poll("the band's bell", lambda: bells.count() >= 1)
                bus.send("org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.DBus.Properties.Set",
                         "string:org.freedesktop.UPower", "string:OnBattery", "variant:boolean:false")
                display_device(9.0, 1)
                # A change within half a minute of the line before waits for the half minute.
                poll("the charger", lambda: len(entries(race, "STROOM")) == 2, timeout=40)
                self.assertEqual(entries(race, "STROOM")[1], "STROOM bron=net")
                self.assertEqual(bells.count(), 1, "the band rang once")

    @linux_only
    def test_a_loose_charger_plug_is_journaled_once_in_half_a_minute_with_its_count_of_changes(self):
        with Bus() as bus:
            bus.mock("upower", "org.freedesktop.UPower", {"OnBattery": False})
            bus.send("org.freedesktop.UPower", "/org/freedesktop/UPower",
                     "org.freedesktop.DBus.Mock.SetupDisplayDevice", "uint32:2", "uint32:1", "double:64.0",
                     "double:20.0", "double:50.0", "double:5.0", "int64:600", "int64:0", "boolean:true",
                     "string:battery", "uint32:1")
            with Race(env=bus.env()) as race:
                start(race)
                poll("on the charger", lambda: entries(race, "STROOM"))
                self.assertEqual(entries(race, "STROOM"), ["STROOM bron=net"])
                for flip in range(20):  # 20 flips in 5 s, back on the charger at last
                    bus.send("org.freedesktop.UPower", "/org/freedesktop/UPower",
                             "org.freedesktop.DBus.Properties.Set", "string:org.freedesktop.UPower",
                             "string:OnBattery", f"variant:boolean:{'true' if flip % 2 == 0 else 'false'}")
                    time.sleep(0.25)
                self.assertEqual(entries(race, "STROOM"), ["STROOM bron=net"], "held back")
                poll("the half minute's line", lambda: len(entries(race, "STROOM")) == 2, timeout=40)
                self.assertEqual(entries(race, "STROOM")[1], "STROOM bron=net wissels=20")

    def test_the_kernels_battery_without_upower(self):
        # Under wine, as GetSystemPowerStatus reads it.
        with Bus() as bus, race_folder() as folder:
            launch = ["unshare", "-rm", "sh", "-c", BATTERY_AT_8, "sh", *RUNNER, os.path.join(folder, PROGRAM_NAME)]
            with Race(folder=folder, launch=launch, copy=False, env=bus.env()) as race:
                start(race)
                poll("on battery", lambda: entries(race, "STROOM"))
                self.assertEqual(entries(race, "STROOM"), ["STROOM bron=batterij lading=8"])


class Bells:
    """Counts the bells rung on the race's display."""

    def __init__(self, race):
        self.process = subprocess.Popen([sys.executable, BELL_LISTENER], env=race.display.env(), stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.lines = []
        assert self.process.stdout.readline().strip() == "ready"
        os.set_blocking(self.process.stdout.fileno(), False)

    def count(self):
        while True:
            line = self.process.stdout.readline()
            if not line:
                break
            self.lines.append(line.strip())
        return self.lines.count("bell")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()


class Heard(unittest.TestCase):
    def test_the_bell_rings_and_rings_again_while_another_program_has_the_keyboard(self):
        with Race(env={"DBUS_SESSION_BUS_ADDRESS": "disabled:"}, window_manager=True) as race, \
                Bells(race) as bells:
            start(race)
            race.wait_idle()
            self.assertEqual(bells.count(), 0)
            notice = subprocess.Popen(["xmessage", "-center", "Er zijn updates beschikbaar."],
                                      env=race.display.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                poll("the journal", lambda: entries(race, "VENSTER_INACTIEF"))
                poll("the bell at once", lambda: bells.count() >= 1)
                poll("the bell again", lambda: bells.count() >= 2, timeout=15)
            finally:
                notice.terminate()
                notice.wait()


@unittest.skipUnless(WINE_PREFIX, "Windows' own calls")
class UnderWine(unittest.TestCase):
    def test_the_thread_execution_state_keeps_it_awake_from_the_start(self):
        with Race(env={"TAVREL_WINEDEBUG": "warn+ntdll", "DBUS_SESSION_BUS_ADDRESS": "disabled:"}) as race:
            race.open("Return")
            race.wait_idle()
            self.assertNotIn("NtSetThreadExecutionState", race.stderr(), "awaiting the start")
            race.key("Return")
            poll("the journal", lambda: entries(race, "WAKKER"))
            self.assertEqual(entries(race, "WAKKER"), ['WAKKER via="SetThreadExecutionState"'])
            # ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED
            self.assertIn("NtSetThreadExecutionState (0x80000003", race.stderr())


@unittest.skipUnless(SLEEP_CLOCK and not WINE_PREFIX, "the preloaded clock of a sleep is built with the tests")
class Slept(unittest.TestCase):
    def test_a_sleep_between_two_finishes_is_journaled_and_counts_in_the_race_time(self):
        offset = tempfile.NamedTemporaryFile(prefix="tavrel-sleep-", delete=False)
        try:
            offset.write(struct.pack("<q", 0))
            offset.close()
            env = {"LD_PRELOAD": SLEEP_CLOCK, "TAVREL_SLEEP_FILE": offset.name,
                   "DBUS_SESSION_BUS_ADDRESS": "disabled:"}
            with Race(env=env) as race:
                start(race)
                race.key("Return")
                first = race.wait_file("finish.txt", lambda c: len(finish_lines(c)) == 1)
                # The watch's first tick in the race, which the sleep is to follow.
                poll("the watch at work", lambda: entries(race, "SLAAPSTAND_MOGELIJK"))
                with open(offset.name, "r+b") as f:
                    f.write(struct.pack("<q", 300 * 10**9))  # five minutes asleep
                poll("the sleep in the journal", lambda: entries(race, "GESLAPEN"))
                race.key("Return")
                lines = finish_lines(race.wait_file("finish.txt", lambda c: len(finish_lines(c)) == 2))
                [slept] = entries(race, "GESLAPEN")
                since, until = (seconds(field.split("=")[1]) for field in slept.split()[1:])
                before = seconds(finish_lines(first)[0].split()[1])
                after = seconds(lines[1].split()[1])
                self.assertLessEqual(before, since, "the last tick awake")
                self.assertGreaterEqual(until - since, 300)
                self.assertLess(until - since, 303)
                self.assertGreaterEqual(after, until, "the second finish counts the sleep")
        finally:
            os.unlink(offset.name)


def seconds(text):
    hours, minutes, secs = (int(part) for part in text.split(":"))
    return hours * 3600 + minutes * 60 + secs


if __name__ == "__main__":
    unittest.main()
