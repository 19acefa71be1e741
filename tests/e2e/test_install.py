"""The release as a race organiser gets it: the installed folder and the
archive, copied to another place, put in the menu, and started from there;
the archive in a folder its user may not write; and the .deb, installed as
the system installs it and run by an ordinary user, whose race goes to a
race folder of that user's own."""

import configparser
import glob
import gzip
import os
import shlex
import shutil
import subprocess
import tarfile
import tempfile
import unittest

import guide_page
import installed
from harness import ERROR_TITLE, MAIN_TITLE, QUESTION_TITLE, START_LINE, Display, Race, finish_lines, poll, shape

BUILD = os.environ.get("TAVREL_BUILD_DIR", "build")
VERSION = os.environ.get("TAVREL_VERSION", "")
SHIPPED = ["Handleiding.html", "LICENSE", "snelkoppeling.sh", "tavrel", "tavrel.svg"]
# What the .deb puts on the system.
INSTALLED = ["usr/bin/tavrel", "usr/share/applications/tavrel.desktop",
             "usr/share/applications/tavrel-samenvoegen.desktop",
             "usr/share/icons/hicolor/scalable/apps/tavrel.svg", "usr/share/man/man1/tavrel.1.gz",
             "usr/share/doc/tavrel/handleiding.html", "usr/share/doc/tavrel/changelog.gz",
             "usr/share/doc/tavrel/copyright"]
# The menu entries that snelkoppeling.sh writes beside the program.
ENTRIES = ["tavrel.desktop", "tavrel-samenvoegen.desktop"]
MERGE_TITLE = "Twee posten samenvoegen"
# The program needs no session bus, and must not leave one behind.
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "disabled:"}
# Where the windows of these tests are saved, when set (make screenshots).
SCREENSHOTS = os.environ.get("TAVREL_SCREENSHOT_DIR")


def contents(folder):
    """The files below `folder`, but for a font cache that the system's fonts, newer than the system's own
    cache, make any program write there: none of the program's own."""
    found = (os.path.relpath(os.path.join(root, name), folder) for root, _, names in os.walk(folder) for name in names)
    return sorted(path for path in found if not path.startswith(os.path.join(".cache", "fontconfig") + os.sep))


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


def debug_sections(program):
    """The names of the program's debug sections."""
    headers = subprocess.run(["objdump", "-h", program], capture_output=True, text=True, check=True).stdout
    return [fields[1] for fields in (line.split() for line in headers.splitlines())
            if len(fields) > 1 and fields[0].isdigit() and fields[1].startswith(".debug")]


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
            os.kill(pid, 9)
            pid = None

            # The second entry starts the merge window for the same folder.
            merge_entry = os.path.join(home, ".local/share/applications/tavrel-samenvoegen.desktop")
            subprocess.run(["desktop-file-validate", merge_entry], check=True)
            self.assertEqual(desktop_entry(merge_entry)["Name"], MERGE_TITLE)
            subprocess.run(["gio", "launch", merge_entry], env=launch_env, check=True)
            poll("the merge window", lambda: display.windows(MERGE_TITLE), 15)
            pid = int(display.xdotool("getwindowpid", display.windows(MERGE_TITLE)[0]))
        finally:
            if pid:
                os.kill(pid, 9)
            display.close()

    def test_the_installed_folder_works_wherever_it_is_copied(self):
        installed = os.path.join(self.scratch, "geïnstalleerd")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", installed], check=True, capture_output=True)
        self.assertEqual(contents(installed), sorted(SHIPPED + ENTRIES))
        for name in ENTRIES:
            subprocess.run(["desktop-file-validate", os.path.join(installed, name)], check=True)
        self.assertEqual(desktop_entry(os.path.join(installed, "tavrel.desktop"))["Exec"],
                         '"' + os.path.join(installed, "tavrel") + '"')
        self.assertEqual(desktop_entry(os.path.join(installed, "tavrel-samenvoegen.desktop"))["Exec"],
                         '"' + os.path.join(installed, "tavrel") + '" --samenvoegen')

        # On the laptop: folders whose names need quoting and escaping in a
        # desktop entry; a % in the path is written %% in Exec.
        for name in ('finish $lijn "2026" `x` \\ d', "50% klaar o'neil \"x\" \\ %u"):
            with self.subTest(name):
                laptop = os.path.join(self.scratch, name)
                shutil.copytree(installed, laptop)
                self.start_from_menu(laptop)

    def test_the_menu_script_refuses_a_folder_whose_name_holds_a_line_end_and_says_what_to_do(self):
        installed = os.path.join(self.scratch, "geïnstalleerd")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", installed], check=True, capture_output=True)
        laptop = os.path.join(self.scratch, "finish\nlijn")
        shutil.copytree(installed, laptop)
        home = os.path.join(self.scratch, "home")
        env = dict(os.environ, HOME=home)
        env.pop("XDG_DATA_HOME", None)
        done = subprocess.run([os.path.join(laptop, "snelkoppeling.sh")], env=env, capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, f"De mapnaam bevat een regeleinde: {laptop}. Geef de map een naam zonder "
                                      "regeleinde en voer dit script opnieuw uit.\n")
        self.assertFalse(os.path.exists(os.path.join(home, ".local/share/applications/tavrel.desktop")))
        self.assertEqual(sorted(os.listdir(laptop)), sorted(os.listdir(installed)), "nothing written beside it")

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

    def unpacked_archive(self):
        """The archive, unpacked in the test's folder; returns the program's folder."""
        subprocess.run(["cpack", "-G", "TGZ", "-B", self.scratch], cwd=BUILD, check=True, capture_output=True)
        unpacked = os.path.join(self.scratch, "opt")
        with tarfile.open(os.path.join(self.scratch, f"tavrel-{VERSION}-Linux.tar.gz")) as archive:
            archive.extractall(unpacked)
        return os.path.join(unpacked, f"tavrel-{VERSION}-Linux")

    def test_the_archive_in_a_folder_its_user_may_not_write_says_so_and_what_to_do(self):
        # Unpacked by root, as into /opt, and started by an ordinary user.
        folder = self.unpacked_archive()
        home = installed.user_home(self.scratch)
        before = contents(folder)
        shown = "/opt/" + os.path.basename(folder)
        launch = installed.as_user(home, [shown + "/tavrel"], shown_in_opt=folder)
        with Race(folder=folder, copy=False, launch=launch, window_manager=True) as race:
            race.window(ERROR_TITLE)
            status = race.dismiss_error()
            message = race.stderr()
        self.assertEqual(status, 1, message)
        self.assertIn("De wedstrijdbestanden kunnen niet bewaard worden in de map:\n" + shown + "\n\n"
                      "Reden: geen toegang (deze gebruiker mag hier niet schrijven).\n\n"
                      "Pak het programma uit in een map van jezelf, bijvoorbeeld in de persoonlijke map of op het "
                      "bureaublad, en start het daar.", message)
        self.assertNotIn("tavrel.lock", message)
        self.assertEqual(contents(folder), before, "nothing written in the folder")
        self.assertEqual(installed.stray_files(self.scratch), [])

    def test_the_archive_carries_the_guide_as_a_page_and_the_program_stripped(self):
        folder = self.unpacked_archive()
        guide_page.check(self, os.path.join(folder, "Handleiding.html"))
        self.assertEqual(debug_sections(os.path.join(folder, "tavrel")), [])
        self.assertIn(".debug_info", debug_sections(os.path.join(BUILD, "tavrel")), "the build keeps its own")

    def test_the_deb_carries_the_guide_as_a_page_that_the_manual_names(self):
        root = os.path.join(self.scratch, "root")
        subprocess.run(["dpkg-deb", "-x", self.built_deb(), root], check=True)
        docs = os.path.join(root, "usr/share/doc/tavrel")
        guide_page.check(self, os.path.join(docs, "handleiding.html"))
        with gzip.open(os.path.join(root, "usr/share/man/man1/tavrel.1.gz"), "rt", encoding="utf-8") as f:
            self.assertIn(".IR /usr/share/doc/tavrel/handleiding.html .", f.read())

    def built_deb(self):
        """The .deb as make package makes it."""
        subprocess.run(["cmake", "--build", BUILD, "--target", "deb"], check=True, capture_output=True)
        deb = os.path.join(BUILD, f"tavrel_{VERSION}_amd64.deb")
        self.assertTrue(os.path.isfile(deb), deb)
        return deb

    def test_the_deb_installs_a_program_that_keeps_each_users_race_in_their_own_folder(self):
        deb = self.built_deb()
        fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version", "Depends"], check=True,
                                capture_output=True, text=True).stdout
        self.assertIn("Package: tavrel", fields)
        self.assertIn(f"Version: {VERSION}", fields)
        for package in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "qt6-qpa-plugins", "libc6", "libstdc++6"):
            self.assertIn(package, fields)
        checked = subprocess.run(["lintian", "--info", deb], capture_output=True, text=True)
        print(f"\nlintian {os.path.basename(deb)}:\n{checked.stdout}{checked.stderr}", flush=True)
        self.assertEqual(checked.returncode, 0)
        self.assertEqual([line for line in checked.stdout.splitlines() if line[:2] in ("E:", "W:")], [])

        # What dpkg -i would put on the system, unpacked into a root of the test's own.
        root = os.path.join(self.scratch, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        self.assertEqual(contents(root), sorted(INSTALLED))
        menu_entry = os.path.join(root, "usr/share/applications/tavrel.desktop")
        subprocess.run(["desktop-file-validate", menu_entry], check=True)
        entry = desktop_entry(menu_entry)
        self.assertEqual((entry["Exec"], entry["Icon"], entry["X-Tavrel-Version"]), ("tavrel", "tavrel", VERSION))
        merge_entry = os.path.join(root, "usr/share/applications/tavrel-samenvoegen.desktop")
        subprocess.run(["desktop-file-validate", merge_entry], check=True)
        merge = desktop_entry(merge_entry)
        self.assertEqual((merge["Name"], merge["Exec"], merge["Icon"]), (MERGE_TITLE, "tavrel --samenvoegen", "tavrel"))

        # The race folder is "tavrel" in the folder that xdg-user-dir names
        # for DOCUMENTS (the home folder when the user has none), as the guide says.
        rows = [("a documents folder of the user's own", "Documenten"), ("no documents folder", None)]
        for name, documents in rows:
            with self.subTest(name):
                home = installed.user_home(self.scratch, documents)
                try:
                    self.race_as_installed(root, home, shlex.split(entry["Exec"]), documents == "Documenten")
                finally:
                    shutil.rmtree(home)
        # A home folder where the user may not make the race folder.
        home = installed.user_home(self.scratch)
        os.chown(home, 0, 0)
        with Race(folder=home, copy=False, launch=installed.as_user(home, ["tavrel"], package=root)) as race:
            race.window(ERROR_TITLE)
            status = race.dismiss_error()
            message = race.stderr()
        self.assertEqual(status, 1, message)
        self.assertIn(f"De wedstrijdbestanden kunnen niet bewaard worden in de map:\n{installed.HOME}/tavrel\n\n"
                      "Reden: geen toegang (deze gebruiker mag hier niet schrijven).\n\n"
                      "Zorg dat deze gebruiker die map mag aanmaken en erin mag schrijven, en start het programma "
                      "opnieuw.", message)
        self.assertFalse(os.path.exists(os.path.join(home, "tavrel")))
        self.assertEqual(contents(root), sorted(INSTALLED), "nothing written where the program is")

    def test_the_installed_program_refuses_a_race_folder_it_cannot_keep_and_says_what_to_do(self):
        deb = self.built_deb()
        root = os.path.join(self.scratch, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        cannot_keep = f"De wedstrijdbestanden kunnen niet bewaard worden in de map:\n{installed.HOME}/tavrel\n\nReden: "
        in_the_way = ("Op die plaats staat geen map maar een bestand of een koppeling: verwijder het of geef het een "
                      "andere naam, en start het programma opnieuw.")

        def a_file(home):
            with open(os.path.join(home, "tavrel"), "w", encoding="utf-8"):
                pass

        def a_loop(home):
            os.symlink("tavrel", os.path.join(home, "tavrel"))

        # A folder of the computer's memory, as /dev/shm is (the test's own /dev/shm is not).
        in_memory = f"{installed.HOME}/Geheugen"

        def documents_in_memory(home):
            os.mkdir(installed.seen_at(home, in_memory))
            os.chown(installed.seen_at(home, in_memory), installed.USER, installed.USER)
            with open(os.path.join(home, ".config", "user-dirs.dirs"), "w", encoding="utf-8") as f:
                f.write('XDG_DOCUMENTS_DIR="$HOME/Geheugen"\n')

        rows = [
            ("a file where the race folder goes", a_file, [],
             cannot_keep + "er staat al een bestand of een koppeling met die naam.\n\n" + in_the_way),
            ("a link that leads round in a circle", a_loop, [],
             cannot_keep + "te veel koppelingen na elkaar (een koppeling die naar zichzelf leidt).\n\n" + in_the_way),
            ("a documents folder that a restart empties", documents_in_memory, [],
             f"De wedstrijdbestanden kunnen niet bewaard worden in de map:\n{in_memory}/tavrel\n\nReden: die map staat in "
             "het geheugen van de computer (tmpfs), dat bij een herstart leeg gemaakt wordt: de wedstrijdbestanden "
             "zouden dan verloren gaan.\n\nLaat de documentenmap (XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs) "
             "naar een map op de schijf van de computer wijzen en start het programma opnieuw."),
            ("no home folder", lambda home: None, ["env", "-u", "HOME"],
             "De wedstrijdmap is niet te bepalen: het systeem noemt geen persoonlijke map (HOME is niet ingesteld)."
             "\n\nMeld je aan als een gewone gebruiker en start het programma vanuit het menu, of stel HOME in op je "
             "persoonlijke map en start het programma opnieuw."),
        ]
        for name, lay_out, before_command, expected in rows:
            with self.subTest(name):
                home = installed.user_home(self.scratch)
                try:
                    lay_out(home)
                    before = contents(home)
                    launch = installed.as_user(home, [*before_command, "tavrel"], package=root,
                                               in_memory=in_memory if lay_out is documents_in_memory else None)
                    with Race(folder=home, copy=False, launch=launch, env=NO_BUS) as race:
                        race.window(ERROR_TITLE)
                        status = race.dismiss_error()
                        message = race.stderr()
                    self.assertEqual(status, 1, message)
                    self.assertIn(expected, message)
                    self.assertEqual(contents(home), before, "nothing made in the home folder")
                    self.assertEqual(installed.stray_files(self.scratch), [])
                finally:
                    shutil.rmtree(home)

    def race_as_installed(self, root, home, command, screenshot):
        named = installed.user_output(home, ["xdg-user-dir", "DOCUMENTS"], package=root).strip()
        shown = named + "/tavrel"
        folder = installed.seen_at(home, shown)
        self.assertFalse(os.path.exists(folder))
        data = os.path.join(home, ".local", "share")  # the user's own, by default
        with Race(folder=folder, launch=installed.as_user(home, command, package=root), copy=False, data=data,
                  window_manager=True) as race:
            box = race.window(QUESTION_TITLE)
            if screenshot and SCREENSHOTS:
                race.display.save_window(box, os.path.join(SCREENSHOTS, "window-installed.png"))
            race.open("Return")
            race.key("Return")
            race.wait_file("start.txt", START_LINE.fullmatch)
            race.type("245")
            race.key("Return")
            race.key("Return")
            race.type("17")
            race.key("Return")
            race.wait_file("finish.txt", lambda c: c.count(b"\r\n") == 3 and c.endswith(b"  17\r\n"))
            race.key("Up")
            race.type("88")
            race.ctrl()
            lines = shape(finish_lines(race.wait_file("finish.txt", lambda c: b"  88\r\n" in c)))
            self.assertEqual(lines, ["001  T  245", "002  T  88", "003  T  17"])
            race.wait_idle()
            journal = race.journal()
        self.assertIn(f' OPSTART map="{shown}" antwoord=nieuw', "\n".join(journal), "the journal in the user's own data folder")
        self.assertEqual(sorted(os.listdir(folder)), ["finish.txt", "start.txt", "tavrel.lock"])
        self.assertEqual({os.stat(os.path.join(folder, name)).st_uid for name in os.listdir(folder)}, {installed.USER})
        self.assertEqual(installed.stray_files(self.scratch), [])


if __name__ == "__main__":
    unittest.main()
