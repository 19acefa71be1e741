"""The release as a race organiser gets it: the installed folder and the
archive, copied to another place, put in the menu, and started from there."""

import configparser
import glob
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from harness import MAIN_TITLE, QUESTION_TITLE, Display, poll

BUILD = os.environ.get("TAVREL_BUILD_DIR", "build")
VERSION = os.environ.get("TAVREL_VERSION", "")
SHIPPED = ["LICENSE", "README.md", "docs/window-awaiting-start.png", "docs/window-running.png", "snelkoppeling.sh",
           "tavrel", "tavrel.svg"]


def contents(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


def unescaped(value):
    """A desktop-entry string value as it reads after its escapes."""
    escapes = {"\\": "\\", "s": " ", "n": "\n", "t": "\t", "r": "\r"}
    out, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in escapes:
            out += escapes[value[i + 1]]
            i += 2
        else:
            out += value[i]
            i += 1
    return out


def desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


class Install(unittest.TestCase):

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tavrel-install-")

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def start_from_menu(self, folder):
        """Puts the folder in a fresh menu, starts the entry, and checks the
        race files land in the folder."""
        home = os.path.join(self.scratch, "home")
        env = dict(os.environ, HOME=home)
        env.pop("XDG_DATA_HOME", None)
        subprocess.run([os.path.join(folder, "snelkoppeling.sh")], env=env, check=True, capture_output=True)
        menu_entry = os.path.join(home, ".local/share/applications/tavrel.desktop")
        subprocess.run(["desktop-file-validate", menu_entry], check=True)
        entry = desktop_entry(menu_entry)
        self.assertEqual(unescaped(entry["Icon"]), os.path.join(folder, "tavrel.svg"))
        self.assertIn(VERSION, entry["Comment"])
        self.assertEqual(entry["X-Tavrel-Version"], VERSION)

        display = Display()
        pid = None
        try:
            # Without XDG_DATA_HOME the journal goes to the fresh home's ~/.local/share.
            launch_env = dict(display.env(), HOME=home)
            launch_env.pop("XDG_DATA_HOME", None)
            subprocess.run(["gio", "launch", menu_entry], env=launch_env, check=True)
            poll("the start-up question", lambda: display.windows(QUESTION_TITLE), 15)
            box = display.windows(QUESTION_TITLE)[0]
            pid = int(display.xdotool("getwindowpid", box))
            display.xdotool("windowfocus", "--sync", box, check=False)
            display.xdotool("key", "Return")
            poll("the window", lambda: display.windows(MAIN_TITLE), 15)
            for name in ("start.txt", "finish.txt"):
                self.assertTrue(os.path.exists(os.path.join(folder, name)), f"{name} beside the program")
            # One journal per folder; its first line names the folder, quoted.
            named = 'map="' + folder.replace("\\", "\\\\").replace('"', '\\"') + '"'

            def journal_of_folder():
                found = []
                for name in glob.glob(os.path.join(home, ".local/share/tavrel/journaal-*.txt")):
                    with open(name, encoding="utf-8") as f:
                        if named in f.read():
                            found.append(name)
                return found
            self.assertEqual(len(poll("the folder's journal", journal_of_folder)), 1)
        finally:
            if pid:
                os.kill(pid, 9)
            display.close()

    def test_the_installed_folder_works_wherever_it_is_copied(self):
        installed = os.path.join(self.scratch, "geïnstalleerd")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", installed], check=True, capture_output=True)
        self.assertEqual(contents(installed), sorted(SHIPPED + ["tavrel.desktop"]))
        subprocess.run(["desktop-file-validate", os.path.join(installed, "tavrel.desktop")], check=True)
        self.assertEqual(desktop_entry(os.path.join(installed, "tavrel.desktop"))["Exec"],
                         '"' + os.path.join(installed, "tavrel") + '"')

        # On the laptop: folders whose names need quoting and escaping in a
        # desktop entry; a % in the path is written %% in Exec.
        for name in ('finish $lijn "2026" `x` \\ d', "50% klaar o'neil \"x\" \\ %u"):
            with self.subTest(name):
                laptop = os.path.join(self.scratch, name)
                shutil.copytree(installed, laptop)
                self.start_from_menu(laptop)

    def test_the_archive_unpacks_to_the_same_folder(self):
        subprocess.run(["cpack", "-G", "TGZ", "-B", self.scratch], cwd=BUILD, check=True, capture_output=True)
        archives = glob.glob(os.path.join(self.scratch, "*.tar.gz"))
        self.assertEqual([os.path.basename(a) for a in archives], [f"tavrel-{VERSION}-Linux.tar.gz"])
        unpacked = os.path.join(self.scratch, "uitgepakt")
        with tarfile.open(archives[0]) as archive:
            archive.extractall(unpacked)
        folder = os.path.join(unpacked, f"tavrel-{VERSION}-Linux")
        self.assertEqual(contents(folder), sorted(SHIPPED))
        self.start_from_menu(folder)

    def test_the_deb_holds_the_same_folder_and_names_its_dependencies(self):
        subprocess.run(["cpack", "-G", "DEB", "-B", self.scratch], cwd=BUILD, check=True, capture_output=True)
        debs = glob.glob(os.path.join(self.scratch, "*.deb"))
        self.assertEqual([os.path.basename(d) for d in debs], [f"tavrel_{VERSION}_amd64.deb"])
        fields = subprocess.run(["dpkg-deb", "-f", debs[0], "Package", "Version", "Depends"], check=True,
                                capture_output=True, text=True).stdout
        self.assertIn("Package: tavrel", fields)
        self.assertIn(f"Version: {VERSION}", fields)
        for package in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "qt6-qpa-plugins", "libc6", "libstdc++6"):
            self.assertIn(package, fields)
        # What dpkg -i would put on the system, unpacked into a root of the test's own.
        root = os.path.join(self.scratch, "root")
        subprocess.run(["dpkg-deb", "-x", debs[0], root], check=True)
        folder = os.path.join(root, "opt", "tavrel")
        self.assertEqual(contents(root), sorted(os.path.join("opt", "tavrel", name) for name in SHIPPED))
        self.start_from_menu(folder)


if __name__ == "__main__":
    unittest.main()
