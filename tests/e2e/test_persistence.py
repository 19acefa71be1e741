"""The order of the program's file system calls in one traced session."""

import os
import unittest

import audit
import session
from harness import Race, race_folder


class Persistence(unittest.TestCase):

    def test_every_change_is_flushed_in_order(self):
        with race_folder() as folder:
            logs = [folder + ".strace", folder + ".strace2"]
            try:
                with Race(folder=folder, wrap=audit.traced(logs[0])) as first:
                    outcome = session.run(first)
                    self.assertIsNone(outcome.failed_step, first.stderr())
                    first.kill()
                # A restart answered OK: a backup, then both files emptied.
                with Race(folder=folder, wrap=audit.traced(logs[1])) as second:
                    second.open("Return")
                    self.assertEqual(second.read("finish.txt"), b"")
                    second.kill()
                counts = []
                for log in logs:
                    with open(log) as f:
                        judged, problems = audit.audit(f.read(), folder)
                    self.assertEqual(problems, [])
                    counts.append(judged)
                self.assertGreater(counts[0], 50, "the log holds the session's calls")
                self.assertGreater(counts[1], 10)
                print(f"\naudited {sum(counts)} calls", flush=True)
            finally:
                for log in logs:
                    if os.path.exists(log):
                        os.unlink(log)


if __name__ == "__main__":
    unittest.main()
