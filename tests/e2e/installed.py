"""The program as an ordinary user meets it on a laptop: installed by the
system's package, or unpacked from the archive into /opt, a folder that user
may not write.

Everything is seen where it would be in a private mount namespace, without
writing outside the test's folder: the .deb unpacked (dpkg-deb -x) into the
test's folder, its /usr laid over the system's; the user's home folder, in the
test's folder, at HOME (/home/operator) on a fresh /home; an unpacked archive
at /opt/<its name> on a fresh /opt; and the folders anyone may write (/tmp,
/var/tmp, /dev/shm), fresh ones of the test's own. The program runs as a user
of its own (USER); what it leaves in those folders is looked for afterwards
(stray_files): whatever another run, or another test, left in the system's
own is no concern of this one.
"""

import os
import subprocess

USER = 12345
HOME = "/home/operator"

# $1: the unpacked package ("-": none), $2: the home folder, $3: a folder to
# show in /opt ("-": none), $4: the folder holding the test's own folders that
# anyone may write, $5: a folder of the home to mount a fresh tmpfs on ("-":
# none); then the command, run in the home folder. It is not the
# script's last command: the program stays a child of this shell, where the
# harness finds it. /tmp goes last, since the other folders are in the real
# one; the X server is still reached by its abstract socket.
_SCRIPT = f'''set -e
mount --make-rprivate /
if [ "$1" != - ]; then mount -t overlay overlay -o "lowerdir=$1/usr:/usr" /usr; fi
mount -t tmpfs -o mode=0755 tmpfs /home
mkdir {HOME}
mount --bind "$2" {HOME}
if [ "$5" != - ]; then mount -t tmpfs -o mode=0777 tmpfs "$5"; fi
if [ "$3" != - ]; then
    mount -t tmpfs -o mode=0755 tmpfs /opt
    mkdir "/opt/${{3##*/}}"
    mount --bind "$3" "/opt/${{3##*/}}"
fi
mount --bind "$4/var-tmp" /var/tmp
mount --bind "$4/shm" /dev/shm
mount --bind "$4/tmp" /tmp
shift 5
cd {HOME}
"$@"; exit $?
'''

# Where a user who may write nowhere else may leave files, and the test's own
# folder for each, under shared_folders().
_SHARED_FOLDERS = {"/tmp": "tmp", "/var/tmp": "var-tmp", "/dev/shm": "shm"}


def shared_folders(scratch):
    """Where the test's own folders that anyone may write are, in the test's folder `scratch`."""
    return os.path.join(scratch, "gedeeld")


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
    for name in _SHARED_FOLDERS.values():
        folder = os.path.join(shared_folders(scratch), name)
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o1777)
    return home


def seen_at(home, path):
    """Where the test finds `path` of USER's home as the program names it."""
    assert path == HOME or path.startswith(HOME + "/"), path
    return home + path[len(HOME):]


def as_user(home, command, package=None, shown_in_opt=None, in_memory=None):
    """The command line that runs `command` as USER, logged in with the home
    folder `home` (made by user_home) at HOME: the default data and
    configuration folders, a runtime folder of the user's own, the test's own
    folders that anyone may write. `package`: the .deb unpacked there is
    installed; `shown_in_opt`: that folder is at /opt/<its name>; `in_memory`:
    that folder of the home (as the program names it, made beforehand) is a
    fresh tmpfs, gone with the run."""
    environment = ["env", "-u", "XDG_DATA_HOME", "-u", "XDG_CONFIG_HOME", "-u", "XDG_CACHE_HOME", f"HOME={HOME}",
                   f"XDG_RUNTIME_DIR={HOME}/.runtime", "PATH=/usr/local/bin:/usr/bin:/bin"]
    shared = shared_folders(os.path.dirname(home))
    return ["unshare", "-m", "sh", "-c", _SCRIPT, "sh", package or "-", home, shown_in_opt or "-", shared,
            in_memory or "-", "setpriv", f"--reuid={USER}", f"--regid={USER}", "--clear-groups", *environment, *command]


def user_output(home, command, package=None):
    """What `command` prints run as_user."""
    return subprocess.run(as_user(home, command, package), check=True, capture_output=True, text=True).stdout


def stray_files(scratch):
    """What the runs as USER with the test's folder `scratch` left in the folders anyone may write, as
    they name it: sorted paths of files and folders."""
    found = []
    for shown, name in _SHARED_FOLDERS.items():
        folder = os.path.join(shared_folders(scratch), name)
        for root, folders, files in os.walk(folder):
            found += [shown + os.path.join(root, entry)[len(folder):] for entry in folders + files]
    return sorted(found)

