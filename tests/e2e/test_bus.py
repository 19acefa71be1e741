"""The program's D-Bus in the tests: none unless the test gives it one, and no
bus daemon outlives a run.

Without a session bus in its environment the program's Qt starts one through
the X display (dbus-launch), a daemon that outlives the program and keeps a
traced run from ending.
"""

import os
import re
import shutil
import subprocess
import unittest

from harness import PROGRAM_NAME, QUESTION_TITLE, RUNNER, WINE_PREFIX, Race, poll, race_folder


def environment(race):
    """The program's environment, as the system has it."""
    with open(f"/proc/{race.program_pid()}/environ", "rb") as f:
        return dict(entry.decode().split("=", 1) for entry in f.read().split(b"\0") if b"=" in entry)


def connections_of(address, pid):
    """How many connections the process `pid` has to the bus at `address`."""
    def ask(method, *arguments):
        return subprocess.run(["dbus-send", f"--bus={address}", "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", f"org.freedesktop.DBus.{method}", *arguments],
                              capture_output=True, text=True, check=False).stdout
    names = re.findall(r'string "(:[^"]+)"', ask("ListNames"))
    return sum(f"uint32 {pid}" in ask("GetConnectionUnixProcessID", f"string:{name}") for name in names)


class Bus(unittest.TestCase):

    @unittest.skipIf(WINE_PREFIX, "Windows' program uses no D-Bus")
    def test_the_power_port_connects_only_once_the_start_up_question_is_answered(self):
        # The question is to be on screen as soon as a bare question box:
        # the power port's connection to the system bus waits for its answer.
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            address = daemon.stdout.readline().strip()
            with Race(env={"DBUS_SYSTEM_BUS_ADDRESS": address}) as race:
                race.window(QUESTION_TITLE)
                pid = race.program_pid()
                self.assertEqual(connections_of(address, pid), 0, "connected while the question is open")
                race.open("Return")
                poll("the program on the system bus", lambda: connections_of(address, pid) == 1)
        finally:
            daemon.terminate()
            daemon.wait()
            daemon.stdout.close()

    def test_the_program_gets_no_bus_unless_the_test_gives_it_one(self):
        rows = [
            ("none by default", {}, "disabled:", "disabled:"),
            ("the test's own", {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/session",
                                "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/nonexistent/system"},
             "unix:path=/nonexistent/session", "unix:path=/nonexistent/system"),
        ]
        for what, env, session, system in rows:
            with self.subTest(what):
                with Race(env=env) as race:
                    race.open("Return")
                    race.wait_idle()
                    seen = environment(race)
                    self.assertEqual((seen["DBUS_SESSION_BUS_ADDRESS"], seen["DBUS_SYSTEM_BUS_ADDRESS"]),
                                     (session, system))
                    self.assertEqual(race.display.bus_daemons(), {})

    @unittest.skipUnless(shutil.which("dbus-launch"), "no dbus-launch: no program here can start a bus")
    def test_a_program_started_where_no_session_bus_runs_starts_none(self):
        # No address at all, as on a desktop without a session bus: Qt's own
        # default would autolaunch one through the X display.
        with race_folder() as folder:
            launch = ["env", "-u", "DBUS_SESSION_BUS_ADDRESS", *RUNNER, os.path.join(folder, PROGRAM_NAME)]
            with Race(folder=folder, launch=launch, window_manager=True) as race:
                self.assertNotIn("DBUS_SESSION_BUS_ADDRESS", environment(race))
                race.open("Return")
                race.key("Return")
                race.wait_idle()
                poll("the journal", lambda: any("SLAAPSTAND_MOGELIJK" in line for line in race.journal()))
                self.assertEqual(race.display.bus_daemons(), {})
                race.key("alt+F4")
                self.assertEqual(race.wait_exit(), 0)
                self.assertEqual(race.display.bus_daemons(), {})

    @unittest.skipUnless(shutil.which("dbus-launch"), "no dbus-launch: no program here can start a bus")
    def test_a_bus_daemon_left_behind_fails_the_run_and_is_ended(self):
        race = Race(env={"DBUS_SESSION_BUS_ADDRESS": "autolaunch:"})
        try:
            race.open("Return")
            race.wait_idle()
            poll("the program to start a bus", race.display.bus_daemons)
        finally:
            display = race.display
            with self.assertRaisesRegex(AssertionError, "a bus daemon was left running"):
                race.close()
        self.assertEqual(display.bus_daemons(), {})


if __name__ == "__main__":
    unittest.main()
