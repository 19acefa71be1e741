"""The program's D-Bus in the tests: none unless the test gives it one, and no
bus daemon outlives a run.

Without a session bus in its environment the program's Qt starts one through
the X display (dbus-launch), a daemon that outlives the program and keeps a
traced run from ending.
"""

import os
import shutil
import unittest

from harness import PROGRAM_NAME, RUNNER, Race, poll, race_folder


def environment(race):
    """The program's environment, as the system has it."""
    with open(f"/proc/{race.program_pid()}/environ", "rb") as f:
        return dict(entry.decode().split("=", 1) for entry in f.read().split(b"\0") if b"=" in entry)


class Bus(unittest.TestCase):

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
