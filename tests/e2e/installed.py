"""The program as an ordinary user meets it on a laptop: installed by the
system's package, or unpacked from the archive into /opt, a folder that user
may not write.

Everything is seen where it would be in a private mount namespace, without
writing outside the test's folder: the .deb unpacked (dpkg-deb -x) into the
test's folder, its /usr laid over the system's; the user's home folder, in the
test's folder, at HOME (/home/operator) on a fresh /home; an unpacked archive
at /opt/<its name> on a fresh /opt. The program runs as a user of its own
(USER); what that user leaves in the folders anyone may write is looked for
afterwards (stray_files).
"""

import os
import re
import subprocess

from harness import xwd_to_png

USER = 12345
HOME = "/home/operator"

# $1: the unpacked package ("-": none), $2: the home folder, $3: a folder to
# show in /opt ("-": none); then the command, run in the home folder. It is
# not the script's last command: the program stays a child of this shell,
# where the harness finds it.
_SCRIPT = f'''set -e
mount --make-rprivate /
if [ "$1" != - ]; then mount -t overlay overlay -o "lowerdir=$1/usr:/usr" /usr; fi
mount -t tmpfs -o mode=0755 tmpfs /home
mkdir {HOME}
mount --bind "$2" {HOME}
if [ "$3" != - ]; then
    mount -t tmpfs -o mode=0755 tmpfs /opt
    mkdir "/opt/${{3##*/}}"
    mount --bind "$3" "/opt/${{3##*/}}"
fi
shift 3
cd {HOME}
"$@"; exit $?
'''

# Where a user who may write nowhere else may leave files.
_SHARED_FOLDERS = ("/tmp", "/var/tmp", "/dev/shm")


def user_home(scratch, documents=None):
    """A home folder of USER's own in the test's folder `scratch` (in a folder
    anyone may pass through), with an XDG user-dirs file naming the documents
    folder `documents` (made, under the home) when given."""
    home = os.path.join(scratch, "thuis")
    os.makedirs(os.path.join(home, ".config"))
    os.mkdir(os.path.join(home, ".runtime"), 0o700)
    if documents:
        os.makedirs(os.path.join(home, documents))
        with open(os.path.join(home, ".config", "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write("# Written by xdg-user-dirs-update\n"
                    'XDG_DESKTOP_DIR="$HOME/Bureaublad"\n'
                    f'XDG_DOCUMENTS_DIR="$HOME/{documents}"\n')
    for folder, _, names in os.walk(home):
        for path in [folder, *(os.path.join(folder, name) for name in names)]:
            os.chown(path, USER, USER)
    os.chmod(scratch, 0o755)  # the way to the home folder
    return home


def seen_at(home, path):
    """Where the test finds `path` of USER's home as the program names it."""
    assert path == HOME or path.startswith(HOME + "/"), path
    return home + path[len(HOME):]


def as_user(home, command, package=None, shown_in_opt=None):
    """The command line that runs `command` as USER, logged in with the home
    folder `home` at HOME: the default data and configuration folders, a
    runtime folder of the user's own. `package`: the .deb unpacked there is
    installed; `shown_in_opt`: that folder is at /opt/<its name>."""
    environment = ["env", "-u", "XDG_DATA_HOME", "-u", "XDG_CONFIG_HOME", "-u", "XDG_CACHE_HOME", f"HOME={HOME}",
                   f"XDG_RUNTIME_DIR={HOME}/.runtime", "PATH=/usr/local/bin:/usr/bin:/bin"]
    return ["unshare", "-m", "sh", "-c", _SCRIPT, "sh", package or "-", home, shown_in_opt or "-",
            "setpriv", f"--reuid={USER}", f"--regid={USER}", "--clear-groups", *environment, *command]


def user_output(home, command, package=None):
    """What `command` prints run as_user."""
    return subprocess.run(as_user(home, command, package), check=True, capture_output=True, text=True).stdout


def stray_files(inside):
    """USER's files in the folders anyone may write, other than under `inside`."""
    found = subprocess.run(["find", *_SHARED_FOLDERS, "-xdev", "-user", str(USER), "-not", "-path", inside + "/*",
                            "-not", "-path", inside], capture_output=True, text=True).stdout
    return found.split()


def save_window(display, wid, path):
    """The window `wid` with the frame its window manager gave it, as a PNG."""
    frame = wid
    while True:
        tree = subprocess.run(["xwininfo", "-tree", "-id", frame], env=display.env(), check=True,
                              capture_output=True, text=True).stdout
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
        if parent == root:
            break
        frame = parent
    dump = subprocess.run(["xwd", "-silent", "-id", frame], env=display.env(), check=True,
                          capture_output=True).stdout
    with open(path, "wb") as f:
        f.write(xwd_to_png(dump))
