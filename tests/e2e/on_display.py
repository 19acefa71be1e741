"""Runs a command on an X server of its own, made as the end-to-end tests make
theirs, and ends with the command's exit status:
    python3 on_display.py COMMAND [ARGUMENT...]
"""

import subprocess
import sys

from harness import Display


def main(command):
    display = Display()
    try:
        return subprocess.run(command, env=display.env()).returncode
    finally:
        display.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
