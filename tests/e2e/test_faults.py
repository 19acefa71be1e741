"""The real program where writing fails: a full disk, a folder it may not
write, and a failing system call injected on the Nth call.

Each time: an error box, a message naming the file and the reason, exit
status 1, and race files as they were before the failing step or after it,
never a torn line and never a temporary file left behind. Once the race has
started, an emergency copy in the data folder holds the whole list with the
failed change, and the message names it. A journal that cannot be written
changes nothing else.
"""

import contextlib
import errno
import os
import subprocess
import tempfile
import unittest

import audit
import session
from harness import ERROR_TITLE, EXECUTABLE, Race, data_folder, finish_lines, race_folder, scratch_folder

NOBODY = 65534
RUNNING_START = b"9:30:00\r\n"
# The program needs no session bus, and must not leave one behind.
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "disabled:"}
RUNNING_FINISH = b"001  0:12:07  245\r\n002  0:12:31\r\n"


# The reasons the program gives in Dutch; any other in the system's words.
DUTCH_REASONS = {
    errno.EACCES: "geen toegang (deze gebruiker mag hier niet schrijven)",
    errno.ENOSPC: "de schijf is vol",
}


def reason(code):
    return DUTCH_REASONS.get(code, os.strerror(code))


def mount_point():
    """An empty folder to mount a file system on, removed afterwards."""
    return scratch_folder("tavrel-mount-")


@contextlib.contextmanager
def small_disk(size):
    """A disk of `size` bytes as a USB stick has one (an ext4 image with 4 KiB
    blocks, none of them kept back), a folder to mount it on and a folder for
    the files to put on it; as a Disk."""
    with mount_point() as folder, mount_point() as seeds:
        handle, image = tempfile.mkstemp(prefix="tavrel-disk-", suffix=".img")
        os.close(handle)
        try:
            os.truncate(image, size)
            subprocess.run(["mkfs.ext4", "-q", "-F", "-b", "4096", "-m", "0", "-O", "^has_journal", image],
                           check=True)
            yield Disk(image, folder, seeds)
        finally:
            os.unlink(image)


class Disk:
    def __init__(self, image, folder, seeds):
        self.image, self.folder, self.seeds = image, folder, seeds

    def launch(self, files):
        """The command that mounts the disk at its folder in a mount namespace
        of the program's own, puts the program and `files` (name: content) on
        it and starts it there."""
        for name, content in files.items():
            with open(os.path.join(self.seeds, name), "wb") as f:
                f.write(content)
        script = ('set -e; mount -o loop "$1" "$2"; cp "$3" "$2/tavrel"; '
                  'if [ -n "$(ls "$4")" ]; then cp "$4"/* "$2/"; fi; exec "$2/tavrel"')
        return ["unshare", "-m", "sh", "-c", script, "sh", self.image, self.folder, os.path.abspath(EXECUTABLE),
                self.seeds]


def fill(path):
    """Writes `path`, and beside it `path`-2, -3, ..., until the disk under
    it is full. A long file stops with a block still free, kept back for the
    blocks that would describe its extents; a small file needs none of those
    and takes what is left."""
    for number in range(1, 100):
        name = path if number == 1 else f"{path}-{number}"
        try:
            descriptor = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
            return
        try:
            wrote = False
            for size in (1 << 20, 4096, 1):
                chunk = b"\0" * size
                try:
                    while True:
                        os.write(descriptor, chunk)
                        wrote = True
                except OSError as error:
                    if error.errno != errno.ENOSPC:
                        raise
            os.fsync(descriptor)
        finally:
            os.close(descriptor)
        if not wrote:
            return
    raise AssertionError(f"the disk under {path} never filled")


class Figures:
    """What the drill counted: faults injected, finishes the lists held when
    they failed, and those of them found in the emergency copies."""
    faults = recorded = found = 0


class FaultDrill(unittest.TestCase):

    @classmethod
    def tearDownClass(cls):
        print(f"\nfault drill: {Figures.faults} faults injected, {Figures.recorded} finishes recorded, "
              f"{Figures.found} found in the emergency copies, {Figures.recorded - Figures.found} lost", flush=True)

    def assert_ends_with_error(self, race, named, code):
        """The error box, then exit status 1 and a message naming `named` and the reason; returns the message."""
        race.window(ERROR_TITLE)
        status = race.dismiss_error()
        message = race.stderr()
        self.assertEqual(status, 1, message)
        self.assertIn(named, message)
        self.assertIn(reason(code), message)
        return message

    def with_new_finish(self, before, number):
        """The list `before` and the finish `number` that failed, whose race
        time is the moment's: taken from the emergency copy once its form is checked."""
        def expected(race):
            copy = next(iter(race.emergency_copies().values()), (b"", b""))[1]
            self.assertEqual(copy[:len(before)], before)
            self.assertRegex(copy[len(before):], rb"^%03d  \d+:\d\d:\d\d\r\n$" % number)
            return copy
        return expected

    def assert_rescued(self, race, message, finish, start=None, journaled=True):
        """The emergency copy holds the list `finish` (None: the race had not
        started, so there is no copy), and the message names its folder.

        `start` is the start file it must hold; compared through
        session.normal() when None, like `finish` then. `journaled`: the
        failure came from the race record, so its journal ends with it.
        """
        Figures.faults += 1
        copies = race.emergency_copies()
        journal = race.journal()
        if journaled:
            self.assertTrue(any(" FOUT melding=" in line for line in journal), journal[-3:])
        if finish is None:
            self.assertEqual(copies, {}, "no copy before the race started")
            return
        self.assertEqual(len(copies), 1, copies)
        (folder, (copied_start, copied_finish)), = copies.items()
        self.assertIn(folder, message)
        self.assertTrue(any(" NOODKOPIE map=" in line and folder in line for line in journal), journal[-3:])
        if start is None:
            copied_start, copied_finish = session.normal(copied_start), session.normal(copied_finish)
            start = b"T\r\n"
        self.assertEqual(copied_start, start)
        recorded = finish.count(b"\r\n")
        Figures.recorded += recorded
        Figures.found += sum(1 for line in finish.split(b"\r\n")[:-1] if line + b"\r\n" in copied_finish)
        self.assertEqual(copied_finish, finish, "the whole list, the failed change included")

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
                    message = self.assert_ends_with_error(race, folder, getattr(errno, error))
                    # From START on, the list as the failed step left it.
                    started = outcome.failed_step >= 1
                    self.assert_rescued(race, message, session.STEPS[outcome.failed_step][2] if started else None)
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
        # The folder is a small disk of its own, with room for the start; once
        # the race runs, a file of another program fills it, so that the
        # finish file fills its last block.
        if os.geteuid() != 0:
            self.skipTest("a disk image is mounted as root")
        lines = b"".join(b"%03d  0:%02d:%02d\r\n" % (n, n // 60, n % 60) for n in range(1, 293))
        self.assertLessEqual(len(lines), 4096)
        self.assertGreater(len(lines) + len(b"293  0:00:00\r\n"), 4096)
        # Up selects line 291; Ctrl with an empty field takes its bib off.
        unbibbed = lines.replace(b"291  0:04:51\r\n", b"291  0:04:51  \r\n")
        rows = [
            ("an append past the last free byte", ["Return"], self.with_new_finish(lines, 293)),
            ("a rewrite with no room for the temporary file", ["Up", "Control_L"], lambda race: unbibbed),
        ]
        for name, keys, expected in rows:
            with self.subTest(name), small_disk(os.path.getsize(EXECUTABLE) + 14_000_000) as disk:
                seeds = {"start.txt": RUNNING_START, "finish.txt": lines}
                with Race(folder=disk.folder, launch=disk.launch(seeds), copy=False, private_mount=True,
                          env=NO_BUS) as race:
                    race.open("Escape")
                    fill(race.path("vol.bin"))
                    for key in keys:
                        if key == "Control_L":
                            race.ctrl()
                        else:
                            race.key(key)
                    race.window(ERROR_TITLE)
                    self.assertEqual(race.read("finish.txt"), lines, "the old finish file, whole")
                    self.assertEqual(race.read("start.txt"), RUNNING_START)
                    self.assertFalse(os.path.exists(race.path("tavrel.tmp")))
                    message = self.assert_ends_with_error(race, os.path.join(disk.folder, "finish.txt"),
                                                          errno.ENOSPC)
                    self.assert_rescued(race, message, expected(race), RUNNING_START)

    def test_a_race_folder_unfit_for_a_race_is_refused_before_the_question(self):
        # Each names the folder, says why and what to do, and ends before the
        # race record starts: no race file, no journal, no copy.
        if os.geteuid() != 0:
            self.skipTest("a disk image is mounted as root")
        cannot_keep = "De wedstrijdbestanden kunnen niet bewaard worden in de map:\n{folder}\n\nReden: "
        unpack = "Pak het programma uit in een map van jezelf"
        rows = [
            ("a disk that a restart empties", "tmpfs",
             "die map staat in het geheugen van de computer (tmpfs), dat bij een herstart leeg gemaakt wordt",
             unpack, ["tavrel"]),
            ("a disk nearly full", "small disk", "de schijf is bijna vol: er is nog ",
             "een wedstrijd heeft minstens 10,0 MB nodig.\n\nMaak ruimte vrij op de schijf", ["lost+found", "tavrel"]),
            ("a lock file that is a folder", "lock folder", "tavrel.lock: het is een map, geen bestand.\n\n",
             "Verwijder tavrel.lock uit de wedstrijdmap of geef het een andere naam, en start het programma opnieuw.",
             ["tavrel", "tavrel.lock"]),
        ]
        for name, kind, why, remedy, left in rows:
            with self.subTest(name), contextlib.ExitStack() as stack:
                if kind == "tmpfs":
                    folder = stack.enter_context(mount_point())
                    script = 'set -e; mount -t tmpfs -o size=64m tmpfs "$1"; cp "$2" "$1/tavrel"; exec "$1/tavrel"'
                    race = Race(folder=folder, copy=False, private_mount=True, env=NO_BUS,
                                launch=["unshare", "-m", "sh", "-c", script, "sh", folder, os.path.abspath(EXECUTABLE)])
                elif kind == "small disk":
                    disk = stack.enter_context(small_disk(os.path.getsize(EXECUTABLE) + 3_000_000))
                    folder = disk.folder
                    race = Race(folder=folder, launch=disk.launch({}), copy=False, private_mount=True, env=NO_BUS)
                else:
                    folder = stack.enter_context(race_folder())
                    os.mkdir(os.path.join(folder, "tavrel.lock"))
                    race = Race(folder=folder, env=NO_BUS)
                with race:
                    race.window(ERROR_TITLE)
                    # While the program still shows its message: its own mount goes with it.
                    self.assertEqual(sorted(os.listdir(os.path.dirname(race.path("tavrel")))), left)
                    status = race.dismiss_error()
                    message = race.stderr()
                    self.assertEqual(status, 1, message)
                    self.assertIn(cannot_keep.format(folder=folder) + why, message)
                    self.assertIn(remedy, message)
                    self.assertEqual(race.journal(), [], "refused before the race record starts")
                    self.assertEqual(race.emergency_copies(), {})

    def test_a_folder_the_program_may_not_write(self):
        # Root writes anywhere: as root the program runs as nobody.
        # A folder it may not write is refused before the question, with what
        # to do, also when it holds the files of an earlier run; one that
        # becomes unwritable while the race runs fails at the next write.
        earlier = {"start.txt": RUNNING_START, "finish.txt": RUNNING_FINISH, "tavrel.lock": b""}
        rows = [
            ("no race files yet", {}, False),
            ("the files of an earlier run", earlier, False),
            ("unwritable once the race runs", earlier, True),
        ]
        for name, seeds, during in rows:
            with self.subTest(name), race_folder() as folder, data_folder() as data:
                for file_name, content in seeds.items():
                    with open(os.path.join(folder, file_name), "wb") as f:
                        f.write(content)
                wrap = []
                if os.geteuid() == 0:
                    wrap = ["runuser", "-u", "nobody", "--"]
                    os.chown(data, NOBODY, NOBODY)  # the data folder is the user's own
                    if during:  # and so is the race folder, until the modes lock it out
                        for path in [folder, *(os.path.join(folder, file_name) for file_name in seeds)]:
                            os.chown(path, NOBODY, NOBODY)

                def lock_out():
                    for file_name in seeds:
                        os.chmod(os.path.join(folder, file_name), 0o444)
                    os.chmod(folder, 0o555)
                if not during:
                    lock_out()
                with Race(folder=folder, wrap=wrap, data=data) as race:
                    if during:
                        race.open("Escape")
                        lock_out()
                        race.key("Return")  # a finish: the append cannot open the file
                        message = self.assert_ends_with_error(race, os.path.join(folder, "finish.txt"), errno.EACCES)
                        self.assert_rescued(race, message, self.with_new_finish(RUNNING_FINISH, 3)(race),
                                            RUNNING_START)
                    else:
                        message = self.assert_ends_with_error(race, folder, errno.EACCES)
                        self.assertIn("De wedstrijdbestanden kunnen niet bewaard worden in de map:\n" + folder + "\n",
                                      message)
                        self.assertIn("Pak het programma uit in een map van jezelf", message)
                        self.assertNotIn("tavrel.lock", message)
                        # Refused before the race record starts: no journal, no copy.
                        self.assert_rescued(race, message, None, journaled=False)
                    for file_name, content in seeds.items():
                        self.assertEqual(race.read(file_name), content)
                    self.assertEqual(sorted(os.listdir(folder)), sorted(["tavrel", *seeds]))
                os.chmod(folder, 0o755)  # for the clean-up

    def test_a_journal_that_cannot_be_written(self):
        # The race goes on as without a journal: the same race files, and one
        # line on standard error that says so.
        rows = ["a file where the data folder should be", "a data folder the program may not write"]
        for name in rows:
            with self.subTest(name), race_folder() as folder, data_folder() as data:
                wrap = []
                if name.startswith("a file"):
                    data = os.path.join(data, "a-file")
                    with open(data, "wb"):
                        pass
                elif os.geteuid() == 0:
                    wrap = ["runuser", "-u", "nobody", "--"]
                    os.chown(folder, NOBODY, NOBODY)
                else:
                    os.chmod(data, 0o555)
                with Race(folder=folder, wrap=wrap, data=data) as race:
                    outcome = session.run(race)
                    message = race.stderr()
                    self.assertIsNone(outcome.failed_step, message)
                    self.assertEqual(session.files(race), session.STEPS[-1][1:])
                    # Qt may warn of its own, as nobody.
                    ours = [line for line in message.splitlines() if line.startswith("tavrel:")]
                    self.assertEqual(len(ours), 1, message)
                    self.assertIn("journaal", ours[0])
                    self.assertNotIn("mislukt", message)
                    self.assertFalse(os.path.isdir(os.path.join(data, "tavrel")))
                os.chmod(data if os.path.isdir(data) else folder, 0o755)  # for the clean-up


if __name__ == "__main__":
    unittest.main()
