"""Checks the order of the program's file system calls in an strace log.

The log comes from `strace -f -y -o LOG -e trace=STRACE_CALLS`. Only calls on
the race folder and the files in it are judged:
- every file written is flushed before it is closed (so before the operation
  that wrote it returns), and a race file is never truncated in place;
- a temporary file is flushed and closed before it is renamed, and the folder
  is flushed after the rename, before the next file operation;
- the folder is flushed after a race file is first created, also when that
  was the last thing before the log ends;
- a failed flush is never retried, and a temporary file whose flush failed is
  never renamed into place.
"""

import os
import re

STRACE_CALLS = "openat,write,fsync,fdatasync,rename,renameat,renameat2,close,ftruncate,unlink"


def traced(log, *options):
    """The strace command line that writes such a log, before the program's."""
    return ["strace", "-f", "-y", "-qq", "-o", log, "-e", "trace=" + STRACE_CALLS, *options]

CALL = re.compile(r"^(?P<pid>\d+)\s+(?P<name>\w+)\((?P<args>.*)\)\s+=\s+(?P<ret>-?\d+)(?:<(?P<path>[^>]*)>)?(?P<rest>.*)$")
FD_ARG = re.compile(r"^(?P<fd>-?\d+)<(?P<path>[^>]*)>")
STRING_ARG = re.compile(r'"((?:[^"\\]|\\.)*)"')


class Call:
    def __init__(self, pid, name, args, ret, ret_path, rest):
        self.pid, self.name, self.args, self.ret, self.ret_path, self.rest = pid, name, args, ret, ret_path, rest

    def fd(self):
        match = FD_ARG.match(self.args)
        return (int(match["fd"]), match["path"]) if match else (None, None)

    def strings(self):
        return STRING_ARG.findall(self.args)

    def __repr__(self):
        return f"{self.name}({self.args}) = {self.ret}{self.rest}"


def parse(text):
    """The completed calls of the log, with split (unfinished/resumed) lines joined."""
    calls, unfinished = [], {}
    for line in text.splitlines():
        pid = line.split(None, 1)[0] if line.strip() else ""
        if line.endswith("<unfinished ...>"):
            unfinished[pid] = line[: -len("<unfinished ...>")].rstrip()
            continue
        resumed = re.match(r"^(\d+)\s+<\.\.\. \w+ resumed>(.*)$", line)
        if resumed:
            line = unfinished.pop(resumed[1], resumed[1] + " ?(") + resumed[2]
        match = CALL.match(line)
        if match:
            calls.append(Call(match["pid"], match["name"], match["args"], int(match["ret"]), match["path"],
                              match["rest"]))
    return calls


def audit(text, folder):
    """Returns (calls judged, problems found) for the log `text`."""
    folder = os.path.realpath(folder)

    def ours(path):
        return path is not None and (path == folder or os.path.dirname(path) == folder)

    files = {}  # open descriptor -> what is known of it
    owed = None  # why a flush of the folder is due
    failed_temporary = False
    judged, problems = 0, []

    def before_next_operation(call):
        nonlocal owed
        if owed:
            problems.append(f"{call}: the folder was not flushed after {owed}")
            owed = None

    for call in parse(text):
        if call.name == "openat":
            path = call.ret_path or next(iter(call.strings()), None)
            if not ours(path) or call.ret < 0:
                if ours(path):
                    judged += 1
                if path == folder:
                    owed = None  # the flush was tried; the program reports its failure
                continue
            judged += 1
            if path != folder:
                before_next_operation(call)
            name = os.path.basename(path)
            if "O_TRUNC" in call.args and name != "tavrel.tmp":
                problems.append(f"{call}: a race file truncated in place")
            if name == "tavrel.tmp":
                failed_temporary = False
            files[call.ret] = dict(path=path, dirty=False, synced=False, failed=False,
                                   created="O_CREAT" in call.args and name != "tavrel.tmp")
            continue

        fd, path = call.fd()
        if call.name in ("rename", "renameat", "renameat2"):
            names = call.strings()
            # A relative name is taken to be in the folder; an absolute one
            # elsewhere (a font cache, say) is not the program's.
            if not names or not ours(os.path.join(folder, names[0])):
                continue
            judged += 1
            before_next_operation(call)
            if os.path.basename(names[0]) == "tavrel.tmp":
                if failed_temporary:
                    problems.append(f"{call}: renamed a temporary file whose flush failed")
                if any(f["path"].endswith("/tavrel.tmp") for f in files.values()):
                    problems.append(f"{call}: renamed a temporary file that is still open")
            if call.ret == 0:
                owed = "a rename"
            continue
        if call.name == "unlink":
            continue
        if fd not in files or not ours(path):
            continue
        judged += 1
        state = files[fd]
        if call.name == "write":
            if call.ret > 0:
                state["dirty"], state["synced"] = True, False
        elif call.name == "ftruncate":
            if call.ret == 0:
                state["dirty"] = True
        elif call.name in ("fsync", "fdatasync"):
            if state["failed"]:
                problems.append(f"{call}: a failed flush retried")
            if path == folder:
                owed = None  # done, or failed and reported by the program
            if call.ret == 0:
                state["dirty"], state["synced"] = False, True
            else:
                state["failed"] = True
                if path.endswith("/tavrel.tmp"):
                    failed_temporary = True
        elif call.name == "close":
            if state["dirty"] and not state["failed"]:
                problems.append(f"{call}: closed without flushing what was written")
            if state["created"] and state["synced"]:
                owed = "creating " + os.path.basename(state["path"])
            del files[fd]
    if owed:
        problems.append(f"the log ends with the folder not flushed after {owed}")
    return judged, problems
