#!/usr/bin/env python3
"""The merge of two stations against matching by position, on the referee's races.

    merge_bench.py TAVREL [--seeds 20] [--jobs N] [--rows all|quick]

TAVREL is the program (build/tavrel): `tavrel --samenvoegen L C --voorstel OUT`
writes the merge's automatic proposal of L's and C's finish files to OUT as a
finish file, without a window and without a bus. For each row of the table, pairs of race folders
are made by the referee (two_stations/race_pair.py make, 1 % of presses missed
at the line), seeds 1-20, merged, and scored by the referee (right / wrong /
left, % of L's lines), beside matching by position on the same pairs. A wrong
bib more than 60 lines from any real error of the race counts as far. Then the
time and peak memory of one merge of 3000 + 3000 lines, pinned to two cores
where taskset is there. The races lie in a temporary folder, removed however
the benchmark ends.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REFEREE = os.path.join(HERE, "two_stations", "race_pair.py")
sys.path.insert(0, os.path.join(HERE, "two_stations"))
import race_pair  # noqa: E402

# finishers, share of L's lines with a typed bib, C's pace (None: keeps up), and the figures to reach:
# right at least, wrong at most, left at most (None: whatever).
ROWS = [
    (300, 0.0, None, 92, 1.0, 7),
    (300, 0.2, None, 92, 1.0, 7),
    (1000, 0.05, None, 90, 1.3, 8),
    (3000, 0.05, None, 89, 2.3, 8.5),
    (3000, 0.2, None, 93, 1.2, 5.5),
    (1000, 0.05, 1.2, None, 2.0, None),
]
FAR_LINES = 60


def make(folder, finishers, bibs, pace, seed):
    args = [sys.executable, REFEREE, "make", "--finishers", str(finishers), "--line-bibs", str(bibs),
            "--line-miss", "0.01", "--seed", str(seed), "--out", folder]
    if pace is not None:
        args += ["--chute-pace", str(pace)]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def far_wrong(folder, merged_path):
    """Wrong bibs of the merged file more than FAR_LINES lines from every real error."""
    with open(os.path.join(folder, "truth.json")) as f:
        truth = json.load(f)
    # The error events on L's lines, as the referee's race model counts them.
    L, _, full = race_pair.make_race(truth["args"]["finishers"], truth["args"]["seed"], truth["args"]["line_bibs"],
                                     truth["args"]["line_miss"], c_service=truth["args"]["chute_pace"])
    events = full["events"]
    when = dict(zip(truth["bibs"], truth["crossing"]))
    merged = race_pair.read_finish(merged_path)
    times = [t for t, _ in L]
    credited, far = set(), 0
    k = 0
    for t, b in merged:
        while k < len(times) and times[k] < t:
            k += 1
        if not b:
            continue
        if b in when and b not in credited and abs(when[b] - t) <= 1:
            credited.add(b)
            continue
        if not events or min(abs(e - k) for e in events) > FAR_LINES:
            far += 1
    return far


# The program's environment: no D-Bus, as in every run of it here.
NO_BUS = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="disabled:", DBUS_SYSTEM_BUS_ADDRESS="disabled:")


def proposal(program, folder, out):
    """The command that writes the proposal for the race pair in `folder` to `out`."""
    return [program, "--samenvoegen", os.path.join(folder, "lijn", "finish.txt"),
            os.path.join(folder, "sluis", "finish.txt"), "--voorstel", out]


def one(program, work, row, seed):
    finishers, bibs, pace = row[:3]
    folder = os.path.join(work, "%d-%g-%s-%d" % (finishers, bibs, pace, seed))
    make(folder, finishers, bibs, pace, seed)
    out = os.path.join(folder, "merged.txt")
    subprocess.run(proposal(program, folder, out), check=True, env=NO_BUS)
    score = subprocess.run([sys.executable, REFEREE, "score", folder, out, "--json"], check=True,
                           capture_output=True, text=True)
    res = json.loads(score.stdout)
    res["far"] = far_wrong(folder, out)
    shutil.rmtree(folder)
    return res


def measure_big(program, work):
    """The best of five times of one merge of 3000 + 3000 lines, and its peak memory (kB)."""
    folder = os.path.join(work, "big")
    make(folder, 3000, 0.05, None, 1)
    args = proposal(program, folder, os.path.join(folder, "merged.txt"))
    if shutil.which("taskset"):
        args = ["taskset", "-c", "0,1"] + args
    # A child's peak as the kernel counts it includes what it held before its exec: that of this
    # Python process. GNU time, small itself, gives the merge's own.
    gnu_time = "/usr/bin/time" if os.path.exists("/usr/bin/time") else None
    best, peak_kb = None, 0
    for _ in range(5):
        start = time.perf_counter()
        child = subprocess.Popen(args, env=NO_BUS)
        _, status, usage = os.wait4(child.pid, 0)
        spent = time.perf_counter() - start
        child.returncode = 0
        if status != 0:
            raise SystemExit("the merge of 3000 + 3000 lines failed")
        best = spent if best is None else min(best, spent)
        peak_kb = max(peak_kb, usage.ru_maxrss)
    own = False
    if gnu_time:
        report = os.path.join(work, "peak.txt")
        subprocess.run([gnu_time, "-f", "%M", "-o", report] + args, check=True, env=NO_BUS)
        with open(report) as f:
            peak_kb, own = int(f.read().split()[-1]), True
    return best, peak_kb, own


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("program")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--rows", default="all", help="all, or indexes of the rows: 0,2")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    rows = ROWS if a.rows == "all" else [ROWS[int(k)] for k in a.rows.split(",")]
    work = tempfile.mkdtemp(prefix="merge-bench-")
    failed = False
    try:
        print("%-22s %-24s %-24s %s" % ("finishers, L's bibs", "merged right/wrong/left", "by position", "far"))
        for row in rows:
            with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
                results = list(pool.map(lambda s: one(program, work, row, s), range(1, a.seeds + 1)))
            mean = {name: {k: sum(r[name][k] for r in results) / len(results) for k in ("right", "wrong", "left")}
                    for name in ("merged", "by position")}
            far = sum(r["far"] for r in results)
            lost = sum(r["line_times_lost"] for r in results)
            m, p = mean["merged"], mean["by position"]
            label = "%d, %g%s" % (row[0], row[1], "" if row[2] is None else ", pace %g s" % row[2])
            ok = ((row[3] is None or m["right"] >= row[3]) and (row[4] is None or m["wrong"] <= row[4]) and
                  (row[5] is None or m["left"] <= row[5]) and far == 0 and lost == 0)
            failed = failed or not ok
            print("%-22s %5.1f / %4.2f / %4.1f       %5.1f / %4.1f / %3.1f        %d%s%s" %
                  (label, m["right"], m["wrong"], m["left"], p["right"], p["wrong"], p["left"], far,
                   "" if lost == 0 else "  L's times lost: %d" % lost, "" if ok else "  NOT REACHED"), flush=True)
        spent, peak_kb, own = measure_big(program, work)
        print("3000 + 3000 lines: %.3f s (best of 5, 2 cores), peak memory %.1f MB%s" %
              (spent, peak_kb / 1024.0, "" if own else " (at most: with what its launcher held)"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
