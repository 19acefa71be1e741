"""The Windows program under wine: what only Windows has.

A finish file held open by another program, the executable's own imports,
the release zip unpacked and started where an organiser would put it, and
unpacked in a folder the program may not write.
"""

import glob
import os
import re
import select
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile

import guide_page

from harness import (ERROR_TITLE, EXECUTABLE, RUNNER, START_LINE, WINE_PREFIX, Race, Timeout, finish_lines, shape,
                     shown_path)

BUILD = os.environ.get("TAVREL_BUILD_DIR", "build-windows")
VERSION = os.environ.get("TAVREL_VERSION", "")
HOLD_FILE = os.environ.get("TAVREL_HOLD_FILE", "")
# The program needs no session bus, and must not leave one behind.
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "disabled:"}
# Where the windows of these tests are saved, when set (make screenshots).
SCREENSHOTS = os.environ.get("TAVREL_SCREENSHOT_DIR")

# What a Windows installation has of its own (with the api-ms-win-* API sets); any other DLL would
# have to ship beside the program.
SYSTEM_DLLS = {"advapi32.dll", "comdlg32.dll", "d3d9.dll", "dwmapi.dll", "dxgi.dll", "gdi32.dll", "imm32.dll",
               "kernel32.dll", "msvcrt.dll", "netapi32.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll",
               "shell32.dll", "shlwapi.dll", "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll",
               "winmm.dll", "ws2_32.dll", "wtsapi32.dll", "authz.dll", "mpr.dll", "dwrite.dll", "d3d11.dll",
               "shcore.dll", "comctl32.dll", "uiautomationcore.dll", "bcrypt.dll", "crypt32.dll"}


RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def resources(executable):
    """The executable's resources, as the resource compiler left them: {type: [data, ...]}."""
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", executable], capture_output=True, text=True,
                             check=True).stdout
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", executable], capture_output=True, text=True,
                          check=True).stdout
    image_base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", dump, re.M).group(1), 16)
    fields = re.search(r"^\s*\d+\s+\.rsrc\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", headers,
                       re.M).groups()
    size, rva, offset = int(fields[0], 16), int(fields[1], 16) - image_base, int(fields[2], 16)
    with open(executable, "rb") as f:
        f.seek(offset)
        section = f.read(size)

    def directory(at):
        named, numbered = struct.unpack_from("<HH", section, at + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", section, at + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, types in directory(0):
        for _, names in directory(types & 0x7fffffff):
            for _, languages in directory(names & 0x7fffffff):
                data_rva, data_size = struct.unpack_from("<II", section, languages & 0x7fffffff)
                found.setdefault(kind, []).append(section[data_rva - rva:data_rva - rva + data_size])
    return found


def version_strings(data):
    """The name-value pairs of a version resource's string table."""
    text = data.decode("utf-16-le", errors="replace")
    keys = ["CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFilename",
            "ProductName", "ProductVersion"]
    return {key: match.group(1) for key in keys
            for match in [re.search(key + "\x00+([^\x00]*)\x00", text)] if match}


def debug_sections(executable):
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", executable], capture_output=True, text=True,
                             check=True).stdout
    return [fields[1] for fields in (line.split() for line in headers.splitlines())
            if len(fields) > 1 and fields[0].isdigit() and fields[1].startswith(".debug")]


def data_folder_files():
    """Every file in the prefix's data folders of the program, with its size and time."""
    found = {}
    for root in glob.glob(os.path.join(WINE_PREFIX, "drive_c", "users", "*", "AppData", "Local", "tavrel")):
        for folder, _, names in os.walk(root):
            for name in names:
                status = os.stat(os.path.join(folder, name))
                found[os.path.join(folder, name)] = (status.st_size, status.st_mtime_ns)
    return found


class Holder:
    """Another Windows program holding `path` open without write or delete sharing."""

    def __init__(self, race, name):
        self.process = subprocess.Popen([*RUNNER, HOLD_FILE, shown_path(race.path(name))], env=race.display.env(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        line = b""
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                self.release()
                raise Timeout(f"{name} was not held")
            chunk = os.read(self.process.stdout.fileno(), 64)
            if not chunk:
                raise AssertionError(f"hold_file ended: {self.process.stderr.read().decode(errors='replace')}")
            line += chunk
        assert line.strip() == b"held", line

    def release(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Windows(unittest.TestCase):

    def test_a_finish_file_held_by_another_program_ends_with_the_error_box_and_loses_nothing(self):
        with Race() as race:
            race.open("Return")
            race.key("Return")
            race.wait_file("start.txt", START_LINE.fullmatch)
            race.type("245")
            race.key("Return")
            before = race.wait_file("finish.txt", lambda c: c.endswith(b"  245\r\n"))
            holder = Holder(race, "finish.txt")
            try:
                race.key("Return")
                race.window(ERROR_TITLE, timeout=30)
                self.assertEqual(race.read("finish.txt"), before, f"the held file is as it was: {race.stderr()}")
            finally:
                holder.release()
            status = race.dismiss_error()
            message = race.stderr()
            self.assertEqual(status, 1, message)
            self.assertIn(shown_path(race.path("finish.txt")), message)
            self.assertEqual(shape(finish_lines(race.read("finish.txt"))), ["001  T  245"])
            self.assertEqual(sorted(os.listdir(race.folder)),
                             sorted(["finish.txt", "start.txt", "tavrel.lock", os.path.basename(EXECUTABLE)]),
                             "no temporary file left behind")

    def test_the_program_needs_no_dll_beside_it(self):
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", EXECUTABLE], capture_output=True, text=True,
                              check=True).stdout
        imported = {line.split("DLL Name:")[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line}
        self.assertTrue(imported, "the import table was read")
        self.assertEqual({dll for dll in imported if dll not in SYSTEM_DLLS and not dll.startswith("api-ms-win-")},
                         set(), "imports beyond Windows' own")

    def test_the_program_carries_its_icon_and_its_version_for_explorer(self):
        found = resources(EXECUTABLE)
        self.assertEqual(len(found.get(RT_GROUP_ICON, [])), 1, "one icon, the program's")
        group = found[RT_GROUP_ICON][0]
        _, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual(kind, 1)
        sizes = sorted((group[6 + 14 * i] or 256) for i in range(count))
        self.assertEqual(sizes, [16, 24, 32, 48, 64, 128, 256])
        self.assertEqual(len(found.get(RT_ICON, [])), count, "a picture for every size")

        self.assertEqual(len(found.get(RT_VERSION, [])), 1)
        version = found[RT_VERSION][0]
        fixed = version.index(struct.pack("<I", 0xFEEF04BD))
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", version, fixed + 8)
        numbers = tuple(int(n) for n in VERSION.split("."))
        for ms, ls in ((file_ms, file_ls), (product_ms, product_ls)):
            self.assertEqual((ms >> 16, ms & 0xffff, ls >> 16), numbers)
        strings = version_strings(version)
        self.assertEqual({key: strings.get(key) for key in ("ProductName", "FileVersion", "ProductVersion",
                                                             "OriginalFilename")},
                         {"ProductName": "tavrel", "FileVersion": VERSION, "ProductVersion": VERSION,
                          "OriginalFilename": "tavrel.exe"})
        self.assertEqual(strings.get("FileDescription"), "tavrel, Aankomstregistratie voor loopwedstrijden")
        self.assertRegex(strings.get("LegalCopyright", ""), r"^Copyright \(c\) \d{4} \S")

    def test_the_release_zip_carries_the_guide_as_a_page_and_the_program_stripped(self):
        scratch = tempfile.mkdtemp(prefix="tavrel-zip-")
        try:
            _, folder = self.unpacked_zip(scratch)
            guide_page.check(self, os.path.join(folder, "Handleiding.html"))
            self.assertEqual(debug_sections(os.path.join(folder, "tavrel.exe")), [])
            self.assertIn(".debug_info", debug_sections(os.path.join(BUILD, "tavrel.exe")),
                          "the build keeps its own")
            self.assertEqual(resources(os.path.join(folder, "tavrel.exe")).keys(), resources(EXECUTABLE).keys(),
                             "stripped of nothing but the debug sections")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def unpacked_zip(self, scratch, laptop=None):
        """The release zip, made in `scratch` and unpacked in the folder `laptop` (by default one in
        `scratch` whose name is not plain ASCII and has spaces); returns its archive's names and the
        program's folder."""
        subprocess.run(["cpack", "-G", "ZIP", "-B", scratch], cwd=BUILD, check=True, capture_output=True)
        name = f"tavrel-{VERSION}-windows"
        self.assertEqual([n for n in os.listdir(scratch) if n.endswith(".zip")], [name + ".zip"])
        laptop = laptop or os.path.join(scratch, "Bureaublad", "finish lijn geïnstalleerd")
        with zipfile.ZipFile(os.path.join(scratch, name + ".zip")) as archive:
            archive.extractall(laptop)
            return archive.namelist(), os.path.join(laptop, name)

    def test_the_release_zip_in_a_folder_the_program_may_not_write_says_so_and_what_to_do(self):
        # Unpacked under Program Files, as with an administrator's rights.
        # The tests run as root, whom no folder's modes stop: the folder is
        # mounted read-only, in a mount namespace of the program's own. Wine
        # refuses the write as Windows refuses it in a folder the user may
        # not write: access denied.
        scratch = tempfile.mkdtemp(prefix="tavrel-zip-")
        name = f"tavrel-{VERSION}-windows"
        # The prefix is made before the program goes into it: a prefix made anew starts empty.
        subprocess.run(RUNNER, env=dict(os.environ, **NO_BUS), check=True, timeout=300)
        programs = os.path.join(WINE_PREFIX, "drive_c", "Program Files")
        try:
            _, folder = self.unpacked_zip(scratch, programs)
            before = sorted(os.listdir(folder))
            script = ('mount --make-rprivate / && mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && '
                      'exec "$@"')
            launch = ["unshare", "-m", "sh", "-c", script, "sh", folder, *RUNNER, os.path.join(folder, "tavrel.exe")]
            with Race(folder=folder, copy=False, launch=launch) as race:
                box = race.window(ERROR_TITLE, timeout=30)
                if SCREENSHOTS:
                    race.display.save_window(box, os.path.join(SCREENSHOTS, "message-unwritable.png"))
                status = race.dismiss_error()
                message = race.stderr().replace("\r\n", "\n")
            self.assertEqual(status, 1, message)
            self.assertIn("De wedstrijdbestanden kunnen niet bewaard worden in de map:\nC:\\Program Files\\" + name +
                          "\n\nReden: geen toegang (deze gebruiker mag hier niet schrijven).\n\n"
                          "Pak het programma uit in een map van jezelf, bijvoorbeeld op het bureaublad (niet onder "
                          "Program Files), en start het daar.", message)
            self.assertNotIn("tavrel.lock", message)
            self.assertEqual(sorted(os.listdir(folder)), before, "nothing written in the folder")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
            shutil.rmtree(os.path.join(programs, name), ignore_errors=True)

    def test_tavrel_exe_opened_inside_the_zip_says_to_unpack_it_first_and_writes_nothing(self):
        # Explorer runs a program opened inside a zip from a copy of the zip's
        # folder in the user's temporary folder, which Windows clears later.
        scratch = tempfile.mkdtemp(prefix="tavrel-zip-")
        opened = None
        try:
            subprocess.run(["cpack", "-G", "ZIP", "-B", scratch], cwd=BUILD, check=True, capture_output=True)
            name = f"tavrel-{VERSION}-windows"
            without_bus = dict(os.environ, **NO_BUS)
            temporary = subprocess.run([*RUNNER, "cmd", "/c", "echo %TEMP%"], env=without_bus, check=True,
                                       capture_output=True, text=True).stdout.strip()
            seen = subprocess.run([*RUNNER, "winepath", "-u", temporary], env=without_bus, check=True,
                                  capture_output=True, text=True).stdout.strip()
            opened = os.path.join(seen, f"Temp1_{name}.zip")
            with zipfile.ZipFile(os.path.join(scratch, name + ".zip")) as archive:
                archive.extractall(opened)
            folder = os.path.join(opened, name)
            before = sorted(os.listdir(folder))
            data_before = data_folder_files()
            with Race(folder=folder, copy=False, env=NO_BUS) as race:
                race.window(ERROR_TITLE, timeout=30)
                status = race.dismiss_error()
                message = race.stderr().replace("\r\n", "\n")
            self.assertEqual(status, 1, message)
            self.assertIn("Het programma is gestart vanuit een tijdelijke map:\n" + temporary.rstrip("\\") + "\\Temp1_" +
                          name + ".zip\\" + name + "\n\n", message)
            self.assertIn("Pak eerst de hele zip uit (rechtsklik op de zip \u203a Alles uitpakken\u2026) in een map van "
                          "jezelf, zoals het bureaublad, en start tavrel.exe daar.", message)
            self.assertEqual(sorted(os.listdir(folder)), before, "no lock file, no race file")
            self.assertEqual(data_folder_files(), data_before, "no journal, no emergency copy")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
            if opened:
                shutil.rmtree(opened, ignore_errors=True)

    def test_the_release_zip_unpacks_to_a_folder_that_starts_where_it_is_put(self):
        scratch = tempfile.mkdtemp(prefix="tavrel-zip-")
        try:
            names, folder = self.unpacked_zip(scratch)
            name = f"tavrel-{VERSION}-windows"
            shipped = sorted(n for n in names if not n.endswith("/"))
            self.assertEqual(shipped, sorted(f"{name}/{f}" for f in [
                "tavrel.exe", "Twee posten samenvoegen.exe", "Handleiding.html", "LICENSE", "Qt-LGPL-3.0.txt",
                "Qt-GPL-3.0.txt", "Qt-copyright.txt", "Qt-bron.txt"]))
            with Race(folder=folder, copy=False) as race:
                race.open("Return")
                race.key("Return")
                race.wait_file("start.txt", START_LINE.fullmatch)
                race.key("Return")
                self.assertEqual(len(finish_lines(race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 1))),
                                 1)
            # C's finish.txt dropped on "Twee posten samenvoegen.exe": the merge window for that
            # folder's race; Escape leaves it, writing nothing.
            stick = os.path.join(scratch, "stick")
            os.mkdir(stick)
            with open(os.path.join(stick, "finish.txt"), "wb") as f:
                f.write(b"001  0:00:20  31\r\n")
            before = {name: os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)}
            merge = [*RUNNER, os.path.join(folder, "Twee posten samenvoegen.exe"),
                     shown_path(os.path.join(stick, "finish.txt"))]
            with Race(folder=folder, copy=False, launch=merge) as race:
                race.main_window = race.window("Twee posten samenvoegen")
                race.focus(race.main_window)
                race.wait_idle()
                if race.display.windows("Opgelet"):  # the merge's verdict on this tiny race
                    race.answer("Opgelet", "Return")
                race.key("Escape")
                self.assertEqual(race.wait_exit(), 0, race.stderr())
            self.assertEqual({name: os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)},
                             before)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
