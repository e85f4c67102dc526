#!/usr/bin/env python3
"""Prints engine/anchor time ratios from a Google Benchmark JSON file.

Benchmarks are named "<case>/<heap>[/<options>...]"; for each case, every heap other than
"engine" is an anchor, and the ratio is engine time / anchor time (below 1: the engine is
faster). With repetitions the median aggregate is used, otherwise the mean of the runs.

Usage: compare_ratios.py RESULTS.json [--engine NAME]
"""

import argparse
import json
import sys

TIME_UNIT_NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_times(path):
    """Returns {case: {heap: (nanoseconds per iteration, relative spread or None)}}."""
    with open(path, encoding="utf-8") as results_file:
        results = json.load(results_file)

    samples = {}
    medians = {}
    spreads = {}
    keys = []
    for entry in results.get("benchmarks", []):
        if entry.get("error_occurred"):
            continue
        name = entry.get("run_name", entry["name"])
        parts = name.split("/")
        if len(parts) < 2:
            continue
        key = (parts[0], parts[1])
        if key not in keys:
            keys.append(key)
        unit = TIME_UNIT_NANOSECONDS[entry.get("time_unit", "ns")]
        if entry.get("run_type") == "aggregate":
            aggregate = entry.get("aggregate_name")
            if aggregate == "median":
                medians[key] = entry["real_time"] * unit
            elif aggregate == "cv":
                spreads[key] = entry["real_time"]
        else:
            samples.setdefault(key, []).append(entry["real_time"] * unit)

    times = {}
    for key in keys:
        if key in medians:
            time = medians[key]
        elif key in samples:
            time = sum(samples[key]) / len(samples[key])
        else:
            continue
        times.setdefault(key[0], {})[key[1]] = (time, spreads.get(key))
    return times


def format_time(nanoseconds):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if nanoseconds >= scale:
            return f"{nanoseconds / scale:.3f} {unit}"
    return f"{nanoseconds:.1f} ns"


def format_spread(spread):
    return "" if spread is None else f"{spread * 100:.1f}%"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="JSON written by --benchmark_out=... --benchmark_out_format=json")
    parser.add_argument("--engine", default="engine", help="heap name of the engine's cases")
    arguments = parser.parse_args()

    try:
        times = load_times(arguments.results)
    except (OSError, ValueError, KeyError) as error:
        print(f"compare_ratios: cannot read {arguments.results}: {error}", file=sys.stderr)
        return 1

    rows = []
    missing = []
    # Repetitions may run interleaved in random order: print cases by name, glibc first.
    for case in sorted(times):
        heaps = times[case]
        if arguments.engine not in heaps:
            missing.append(case)
            continue
        engine_time, engine_spread = heaps[arguments.engine]
        for heap in sorted(heaps, key=lambda name: (name != "glibc", name)):
            if heap == arguments.engine:
                continue
            anchor_time, anchor_spread = heaps[heap]
            rows.append((case, heap, format_time(engine_time), format_spread(engine_spread),
                         format_time(anchor_time), format_spread(anchor_spread),
                         f"{engine_time / anchor_time:.2f}"))

    if not rows:
        print("compare_ratios: no engine/anchor pairs in the results", file=sys.stderr)
        return 1

    header = ("case", "anchor", "engine time", "cv", "anchor time", "cv", "engine/anchor")
    widths = [max(len(row[column]) for row in rows + [header]) for column in range(len(header))]
    line = "  ".join(f"{{:<{width}}}" for width in widths)
    print(line.format(*header))
    print(line.format(*("-" * width for width in widths)))
    for row in rows:
        print(line.format(*row))
    for case in missing:
        print(f"compare_ratios: case {case} has no {arguments.engine} result", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
