#!/usr/bin/env python3
"""Turns a Google Benchmark binary's JSON report (on stdin) into RESULT rows.

One row per benchmark: its name without the repetition suffixes; the median of its
repetitions when it has them, else its one run; a throughput as MB/s when it counted
bytes, else the time per iteration; the goal is the benchmark's label ("—" without one).

    build/bench/wall_save_bench --benchmark_format=json | python3 bench/benchmark_rows.py
"""

import json
import re
import sys


def measured(run):
    if "bytes_per_second" in run:
        return f"{run['bytes_per_second'] / 1e6:.0f} MB/s"
    return f"{run['real_time']:.3f} {run['time_unit']}"


def main():
    report = json.load(sys.stdin)
    runs = report["benchmarks"]
    with_median = {run["run_name"] for run in runs if run.get("aggregate_name") == "median"}
    for run in runs:
        if run["run_name"] in with_median:
            if run.get("aggregate_name") != "median":
                continue
        elif run.get("run_type") == "aggregate":
            continue
        if "error_message" in run:
            print(f"{run['run_name']}: {run['error_message']}", file=sys.stderr)
            continue
        name = re.sub(r"/(iterations|repeats|real_time|manual_time)\b[^/]*", "", run["run_name"])
        goal = run.get("label") or "—"
        print(f"RESULT\t{name}\t{measured(run)}\t{goal}")


if __name__ == "__main__":
    main()
