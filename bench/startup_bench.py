"""Time from exec to the start-up question on screen, beside the floor of a
minimal Qt 6 Widgets program that shows one question box, on the same
display in the same run:

    python3 bench/startup_bench.py build/tavrel build/bench/minimal_box [RUNS]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Display  # noqa: E402


def time_to_box(display, command, cwd):
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=display.env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        while not display.windows("Opgelet"):
            if process.poll() is not None or time.monotonic() - started > 20:
                raise RuntimeError(f"{command[0]} showed no box")
        return time.monotonic() - started
    finally:
        process.kill()
        process.wait()


def main():
    program, floor = (os.path.abspath(p) for p in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    display = Display()
    results = {"tavrel": [], "floor": []}
    try:
        for _ in range(runs):
            # A fresh folder each time: the program creates its race files, as on a first run.
            folder = tempfile.mkdtemp(prefix="tavrel-bench-")
            try:
                shutil.copy2(program, os.path.join(folder, "tavrel"))
                results["tavrel"].append(time_to_box(display, [os.path.join(folder, "tavrel")], folder))
                results["floor"].append(time_to_box(display, [floor], folder))
            finally:
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        display.close()
    median = {name: statistics.median(times) for name, times in results.items()}
    for name, times in results.items():
        print(f"{name:7} median {median[name] * 1000:6.1f} ms  (min {min(times) * 1000:.1f}, max {max(times) * 1000:.1f}, "
              f"{len(times)} runs)")
    print(f"ratio   {median['tavrel'] / median['floor']:.2f} (goal: within 1.1)")


if __name__ == "__main__":
    main()
