"""One race folder, one program, one truth on disk.

What an operator or another program may do to the race folder while the
program runs: start a second copy, delete the finish file, copy an older
one back over it, edit it by hand before a restart. Each time the finish
file ends up holding exactly the program's list, and nothing recorded is
lost.
"""

import glob
import os
import unittest

from harness import (ERROR_TITLE, LINE, PROGRAM_NAME, QUESTION_TITLE, START_LINE, Race, finish_lines, race_folder,
                     shape, shown_path)


def count_lines(n):
    return lambda content: content.count(b"\r\n") == n


class OneFolder(unittest.TestCase):

    def start_with_finishes(self, race, count):
        """A new race, START, then `count` finishes without a bib."""
        race.open("Return")
        race.key("Return")
        race.wait_file("start.txt", START_LINE.fullmatch)
        for n in range(1, count + 1):
            race.key("Return")
            race.wait_file("finish.txt", count_lines(n))

    def test_a_second_copy_in_the_folder_is_refused_and_touches_nothing(self):
        with race_folder() as folder, Race(folder=folder) as first:
            self.start_with_finishes(first, 2)
            files = {name: first.read(name) for name in ("start.txt", "finish.txt")}
            listing = sorted(os.listdir(folder))

            with Race(folder=folder) as second:
                second.window(ERROR_TITLE)
                self.assertEqual(second.display.windows(QUESTION_TITLE), [], "no start-up question")
                self.assertEqual(second.dismiss_error(), 1)
                message = second.stderr()
                self.assertIn("Het programma draait al voor deze map", message)
                self.assertIn(shown_path(folder), message)
            for name, content in files.items():
                self.assertEqual(first.read(name), content, f"{name} touched by the second copy")
            self.assertEqual(sorted(os.listdir(folder)), listing)

            # The first copy records on as before.
            first.key("Return")
            self.assertEqual(shape(finish_lines(first.wait_file("finish.txt", count_lines(3)))),
                             ["001  T", "002  T", "003  T"])

            # Once it is killed, a restart is never refused.
            first.kill()
            with Race(folder=folder) as again:
                again.open("Escape")
                again.key("Return")
                self.assertEqual(shape(finish_lines(again.wait_file("finish.txt", count_lines(4)))),
                                 ["001  T", "002  T", "003  T", "004  T"])

    def test_a_finish_file_removed_or_copied_back_is_written_whole_again(self):
        with Race() as race:
            self.start_with_finishes(race, 3)
            older = race.read("finish.txt")
            for n in (4, 5):
                race.key("Return")
                race.wait_file("finish.txt", count_lines(n))

            os.unlink(race.path("finish.txt"))
            race.key("Return")
            self.assertEqual(shape(finish_lines(race.wait_file("finish.txt", count_lines(6)))),
                             [f"{n:03d}  T" for n in range(1, 7)])

            copy = race.path("copy.txt")
            with open(copy, "wb") as f:
                f.write(older)
            os.rename(copy, race.path("finish.txt"))
            race.key("Return")
            self.assertEqual(shape(finish_lines(race.wait_file("finish.txt", count_lines(7)))),
                             [f"{n:03d}  T" for n in range(1, 8)])
            self.assertEqual(glob.glob(race.path("finish-*.txt")), [], "nothing to keep: all was in the list")

            # After a kill and a resume the numbers go on after the old ones.
            before = race.read("finish.txt")
            race.kill()
            with Race(folder=race.folder) as again:
                again.open("Escape")
                again.key("Return")
                after = again.wait_file("finish.txt", count_lines(8))
                self.assertTrue(after.startswith(before))
                self.assertEqual(shape(finish_lines(after))[-1], "008  T")

    def test_a_line_added_behind_its_back_is_kept_in_a_backup(self):
        with Race() as race:
            self.start_with_finishes(race, 2)
            foreign = race.read("finish.txt") + b"002  0:00:09\r\n"
            with open(race.path("finish.txt"), "ab") as f:
                f.write(b"002  0:00:09\r\n")
            race.key("Return")
            # The other program's line already makes three: wait for the program's own third.
            after = race.wait_file("finish.txt", lambda c: b"\r\n003  " in c or c.count(b"\r\n") > 3)
            self.assertEqual(shape(finish_lines(after)), ["001  T", "002  T", "003  T"])
            backups = glob.glob(race.path("finish-*.txt"))
            self.assertEqual(len(backups), 1, backups)
            with open(backups[0], "rb") as f:
                self.assertEqual(f.read(), foreign)

    def test_a_hand_edited_file_is_written_out_as_the_list_at_the_first_finish(self):
        with race_folder() as folder:
            edited = b"003  0:13:00\n001  0:12:07\n\n002  0:12:31  8\n"
            with open(os.path.join(folder, "start.txt"), "wb") as f:
                f.write(b"9:30:00\r\n")
            with open(os.path.join(folder, "finish.txt"), "wb") as f:
                f.write(edited)
            with Race(folder=folder) as race:
                race.open("Escape")
                self.assertEqual(race.read("finish.txt"), edited, "loading changes nothing")
                race.key("Return")
                after = race.wait_file("finish.txt", lambda c: c != edited)
                lines = after.split(b"\r\n")
                self.assertEqual(lines[:3], [b"001  0:12:07", b"002  0:12:31  8", b"003  0:13:00"])
                self.assertTrue(LINE.fullmatch(lines[3] + b"\r\n"), lines[3])
                self.assertTrue(lines[3].startswith(b"005  "), "four lines were loaded")
                self.assertEqual(lines[4:], [b"", b""], "the empty line last, like every line with CR LF")
                self.assertEqual(glob.glob(os.path.join(folder, "finish-*.txt")), [])

    def test_a_finish_file_edited_while_the_question_shows_is_resumed_as_edited(self):
        # The program reads the stored race while the operator reads the
        # question; the resume takes the files as they are at the answer.
        with race_folder() as folder:
            stored = {"start.txt": b"9:30:00\r\n", "finish.txt": b"001  0:12:07\r\n002  0:12:31\r\n"}
            for name, content in stored.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(content)
            with Race(folder=folder) as race:
                race.window(QUESTION_TITLE)
                race.wait_idle()
                for name, content in stored.items():
                    self.assertEqual(race.read(name), content, f"{name} while the question is shown")
                self.assertEqual(sorted(os.listdir(folder)), ["finish.txt", "start.txt", PROGRAM_NAME, "tavrel.lock"])
                with open(race.path("finish.txt"), "ab") as f:
                    f.write(b"003  0:12:40  7\r\n")
                race.open("Escape")
                race.key("Return")
                lines = finish_lines(race.wait_file("finish.txt", count_lines(4)))
                self.assertEqual(lines[:3], ["001  0:12:07", "002  0:12:31", "003  0:12:40  7"])
                self.assertRegex(lines[3], r"^004  \d+:\d\d:\d\d$")
                self.assertEqual(glob.glob(os.path.join(folder, "finish-*.txt")), [], "nothing to keep aside")


if __name__ == "__main__":
    unittest.main()
