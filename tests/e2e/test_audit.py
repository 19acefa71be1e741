"""The strace log checker itself, on small logs with one fault each."""

import unittest

import audit

D = "/race"
OPEN_TMP = f'1 openat(AT_FDCWD, "{D}/tavrel.tmp", O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC, 0644) = 7<{D}/tavrel.tmp>'
WRITE_TMP = f'1 write(7<{D}/tavrel.tmp>, "001  0:00:01\\r\\n", 14) = 14'
SYNC_TMP = f"1 fsync(7<{D}/tavrel.tmp>) = 0"
CLOSE_TMP = f"1 close(7<{D}/tavrel.tmp>) = 0"
RENAME = f'1 rename("{D}/tavrel.tmp", "{D}/finish.txt") = 0'
OPEN_DIR = f'1 openat(AT_FDCWD, "{D}", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 8<{D}>'
SYNC_DIR = f"1 fsync(8<{D}>) = 0"
CLOSE_DIR = f"1 close(8<{D}>) = 0"
OPEN_APPEND = f'1 openat(AT_FDCWD, "{D}/finish.txt", O_WRONLY|O_APPEND|O_CLOEXEC) = 7<{D}/finish.txt>'
WRITE_LINE = f'1 write(7<{D}/finish.txt>, "002  0:00:02\\r\\n", 14) = 14'
SYNC_LINE = f"1 fsync(7<{D}/finish.txt>) = 0"
FAILED_SYNC_LINE = f"1 fsync(7<{D}/finish.txt>) = -1 EIO (Input/output error) (INJECTED)"
CLOSE_LINE = f"1 close(7<{D}/finish.txt>) = 0"
CREATE = f'1 openat(AT_FDCWD, "{D}/start.txt", O_WRONLY|O_CREAT|O_EXCL|O_CLOEXEC, 0644) = 7<{D}/start.txt>'
SYNC_START = f"1 fsync(7<{D}/start.txt>) = 0"
CLOSE_START = f"1 close(7<{D}/start.txt>) = 0"

REPLACE = [OPEN_TMP, WRITE_TMP, SYNC_TMP, CLOSE_TMP, RENAME, OPEN_DIR, SYNC_DIR, CLOSE_DIR]
APPEND = [OPEN_APPEND, WRITE_LINE, SYNC_LINE, CLOSE_LINE]


class Audit(unittest.TestCase):

    def test_logs(self):
        cases = [
            # (what the log shows, its lines, the problem expected or None)
            ("a replace, then an append", REPLACE + APPEND, None),
            ("a creation, then the folder flushed", [CREATE, SYNC_START, CLOSE_START, OPEN_DIR, SYNC_DIR, CLOSE_DIR], None),
            ("a rename before the temporary file's flush", [OPEN_TMP, WRITE_TMP, CLOSE_TMP, RENAME, OPEN_DIR,
                                                           SYNC_DIR, CLOSE_DIR], "closed without flushing"),
            ("no folder flush after the rename", REPLACE[:5] + APPEND, "not flushed after a rename"),
            ("no folder flush after a creation", [CREATE, SYNC_START, CLOSE_START] + APPEND,
             "not flushed after creating start.txt"),
            ("no folder flush after the last rename", REPLACE[:5], "ends with the folder not flushed after a rename"),
            ("no folder flush after the last creation", [CREATE, SYNC_START, CLOSE_START],
             "ends with the folder not flushed after creating start.txt"),
            ("the last folder flush failed", REPLACE[:6] + [f"1 fsync(8<{D}>) = -1 EIO (Input/output error)",
                                                          CLOSE_DIR], None),
            ("the folder could not be opened for its flush",
             REPLACE[:5] + [f'1 openat(AT_FDCWD, "{D}", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = -1 ENOSPC '
                            "(No space left on device) (INJECTED)"], None),
            ("an append closed unflushed", [OPEN_APPEND, WRITE_LINE, CLOSE_LINE], "closed without flushing"),
            ("a failed flush retried", [OPEN_APPEND, WRITE_LINE, FAILED_SYNC_LINE, SYNC_LINE, CLOSE_LINE],
             "failed flush retried"),
            ("a failed flush, then given up", [OPEN_APPEND, WRITE_LINE, FAILED_SYNC_LINE, CLOSE_LINE], None),
            ("the finish file truncated in place",
             [f'1 openat(AT_FDCWD, "{D}/finish.txt", O_WRONLY|O_CREAT|O_TRUNC, 0644) = 7<{D}/finish.txt>'],
             "truncated in place"),
            ("a temporary file renamed after its flush failed",
             [OPEN_TMP, WRITE_TMP, f"1 fsync(7<{D}/tavrel.tmp>) = -1 EIO (Input/output error)", CLOSE_TMP, RENAME,
              OPEN_DIR, SYNC_DIR, CLOSE_DIR], "flush failed"),
            ("a call split over two lines", [OPEN_APPEND, WRITE_LINE, f"1 fsync(7<{D}/finish.txt> <unfinished ...>",
                                             "2 futex(0x1, FUTEX_WAKE, 1) = 0", "1 <... fsync resumed>) = 0",
                                             CLOSE_LINE], None),
            ("a rename outside the folder", [f'1 rename("/home/x/.cache/f.NEW", "/home/x/.cache/f") = 0'] + APPEND,
             None),
            ("calls outside the folder", ['1 openat(AT_FDCWD, "/etc/x", O_RDONLY) = 3</etc/x>',
                                          '1 write(3</etc/x>, "a", 1) = 1', "1 close(3</etc/x>) = 0"], None),
        ]
        for name, lines, problem in cases:
            with self.subTest(name):
                judged, problems = audit.audit("\n".join(lines) + "\n", D)
                if problem is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(problem, problems[0])


if __name__ == "__main__":
    unittest.main()
