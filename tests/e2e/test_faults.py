"""The real program where writing fails: a full disk, a folder it may not
write, and a failing system call injected on the Nth call.

Each time: an error box, a message naming the file and the reason, exit
status 1, and race files as they were before the failing step or after it,
never a torn line and never a temporary file left behind.
"""

import errno
import os
import shutil
import tempfile
import unittest

import audit
import session
from harness import ERROR_TITLE, EXECUTABLE, Race, finish_lines, race_folder

NOBODY = 65534
RUNNING_START = b"9:30:00\r\n"
RUNNING_FINISH = b"001  0:12:07  245\r\n002  0:12:31\r\n"


def reason(code):
    return os.strerror(code)


class FaultDrill(unittest.TestCase):

    def assert_ends_with_error(self, race, named, code):
        """The error box, then exit status 1 and a message naming `named` and the reason."""
        race.window(ERROR_TITLE)
        status = race.dismiss_error()
        message = race.stderr()
        self.assertEqual(status, 1, message)
        self.assertIn(named, message)
        self.assertIn(reason(code), message)

    def inject(self, call, error, nth):
        """One session with `call` failing with `error` on its Nth call on the
        race files; returns how many calls were audited, or None when the
        session never made an Nth such call."""
        with race_folder() as folder:
            log = folder + ".strace"
            paths = [folder] + [os.path.join(folder, name) for name in ("start.txt", "finish.txt", "tavrel.tmp")]
            wrap = audit.traced(log, *(arg for path in paths for arg in ("-P", path)),
                                "-e", f"inject={call}:error={error}:when={nth}")
            try:
                with Race(folder=folder, wrap=wrap) as race:
                    outcome = session.run(race)
                    if outcome.failed_step is None:
                        return None
                    self.assertIn(outcome.files_at_error, session.allowed_after_failing(outcome.failed_step),
                                  f"failed at step '{session.STEPS[outcome.failed_step][0]}'")
                    # The failing call may be on a race file or on the folder itself.
                    self.assert_ends_with_error(race, folder, getattr(errno, error))
                    self.assertEqual(session.files(race), outcome.files_at_error, "nothing written after the error")
                    self.assertFalse(os.path.exists(race.path("tavrel.tmp")), "a temporary file left behind")
                    if race.read("finish.txt"):
                        finish_lines(race.read("finish.txt"))
                with open(log) as f:
                    judged, problems = audit.audit(f.read(), folder)
                self.assertEqual(problems, [])
                return judged
            finally:
                if os.path.exists(log):
                    os.unlink(log)

    def test_injected_failures(self):
        # (system call, error) failed on its Nth call on the race files, for
        # N = 1, 2, ... until the whole session runs without reaching it. The
        # first row that goes wrong ends the test: once the program is broken,
        # every later row would wait out its time bounds as well.
        rows = [("write", "ENOSPC"), ("fsync", "EIO"), ("rename", "EIO"), ("openat", "ENOSPC")]
        injected = audited = 0
        for call, error in rows:
            for nth in range(1, 60):
                try:
                    judged = self.inject(call, error, nth)
                except Exception as failure:
                    self.fail(f"{call} failing with {error} on its call {nth}: {type(failure).__name__}: {failure}")
                if judged is None:
                    break  # fewer than nth such calls in the whole session
                injected += 1
                audited += judged
            else:
                self.fail(f"{call} was still failing the session at N = {nth}")
        print(f"\n{injected} injected faults, {audited} calls audited", flush=True)

    def test_a_full_file_system(self):
        # The folder is a tmpfs just big enough for the program and a race
        # whose finish file fills its last page.
        lines = b"".join(b"%03d  0:%02d:%02d\r\n" % (n, n // 60, n % 60) for n in range(1, 293))
        self.assertLessEqual(len(lines), 4096)
        self.assertGreater(len(lines) + len(b"293  0:00:00\r\n"), 4096)
        pages = (os.path.getsize(EXECUTABLE) + 4095) // 4096 + 2
        rows = [
            ("an append past the last free byte", ["Return"]),
            ("a rewrite with no room for the temporary file", ["Up", "Control_L"]),
        ]
        for name, keys in rows:
            with self.subTest(name):
                seeds = tempfile.mkdtemp(prefix="tavrel-seeds-")
                folder = tempfile.mkdtemp(prefix="tavrel-tmpfs-")
                try:
                    with open(os.path.join(seeds, "start.txt"), "wb") as f:
                        f.write(RUNNING_START)
                    with open(os.path.join(seeds, "finish.txt"), "wb") as f:
                        f.write(lines)
                    script = ('set -e; mount -t tmpfs -o size=$1 tmpfs "$2"; cp "$3" "$2/tavrel"; '
                              'cp "$4/start.txt" "$4/finish.txt" "$2/"; exec "$2/tavrel"')
                    launch = ["unshare", "-rm", "sh", "-c", script, "sh", str(pages * 4096), folder,
                              os.path.abspath(EXECUTABLE), seeds]
                    with Race(folder=folder, launch=launch, copy=False, private_mount=True) as race:
                        race.open("Escape")
                        for key in keys:
                            if key == "Control_L":
                                race.ctrl()
                            else:
                                race.key(key)
                        race.window(ERROR_TITLE)
                        self.assertEqual(race.read("finish.txt"), lines, "the old finish file, whole")
                        self.assertEqual(race.read("start.txt"), RUNNING_START)
                        self.assertFalse(os.path.exists(race.path("tavrel.tmp")))
                        self.assert_ends_with_error(race, os.path.join(folder, "finish.txt"), errno.ENOSPC)
                finally:
                    shutil.rmtree(seeds, ignore_errors=True)
                    shutil.rmtree(folder, ignore_errors=True)

    def test_a_folder_the_program_may_not_write(self):
        # Root writes anywhere: as root the program runs as nobody.
        # A folder where not even the lock file can be made is refused before
        # the question; one that holds it from an earlier run fails at the first write.
        rows = [
            ("no race files yet", {}, None, "tavrel.lock"),
            ("a race in progress", {"start.txt": RUNNING_START, "finish.txt": RUNNING_FINISH, "tavrel.lock": b""},
             "Escape", "finish.txt"),
        ]
        for name, seeds, answer, failing in rows:
            with self.subTest(name), race_folder() as folder:
                for file_name, content in seeds.items():
                    with open(os.path.join(folder, file_name), "wb") as f:
                        f.write(content)
                if os.geteuid() == 0:
                    wrap = ["runuser", "-u", "nobody", "--"]
                else:  # an ordinary user is stopped by the modes alone
                    wrap = []
                    for file_name in seeds:
                        os.chmod(os.path.join(folder, file_name), 0o444)
                    os.chmod(folder, 0o555)
                with Race(folder=folder, wrap=wrap) as race:
                    if answer:
                        race.open(answer)
                        race.key("Return")  # a finish: the append cannot open the file
                    self.assert_ends_with_error(race, os.path.join(folder, failing), errno.EACCES)
                    for file_name, content in seeds.items():
                        self.assertEqual(race.read(file_name), content)
                    self.assertEqual(sorted(os.listdir(folder)), sorted(["tavrel", *seeds]))
                os.chmod(folder, 0o755)  # for the clean-up


if __name__ == "__main__":
    unittest.main()
