#!/usr/bin/env python3
"""Prints engine/anchor time ratios from a Google Benchmark JSON file.

Benchmarks are named "<case>/<implementation>[/<arguments>...]". A row pairs the engine with one
anchor on the whole name: the case and every argument must be equal, so "JobParallelFor/engine/1000"
pairs with "JobParallelFor/tbb/1000" and never with "JobParallelFor/tbb/10000". Google Benchmark's
own suffixes ("real_time", "min_time:...", "iterations:...", "repeats:...") are not arguments.

Each side's time is the median of its repetitions (every repetition is in the file, even when the
console showed only the aggregates); the spread printed beside it is the smallest and largest
repetition relative to that median. The ratio is engine median / anchor median (below 1: the engine
is faster). A case that has an engine result and no anchor, or anchors and no engine result, is
listed as unpaired, and so is a case whose runs failed.

Usage: compare_ratios.py RESULTS.json [--engine NAME] [--markdown]
Exits non-zero when the file cannot be read or holds no pair.
"""

import argparse
import json
import statistics
import sys

TIME_UNIT_NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# Name parts Google Benchmark appends for run options, not arguments of the case.
RUN_OPTION_PREFIXES = ("real_time", "process_time", "manual_time", "min_time:", "iterations:",
                       "repeats:", "min_warmup_time:")


def split_name(run_name):
    """Returns (case key, implementation) or None: the key is the case with its arguments."""
    parts = [part for part in run_name.split("/") if not part.startswith(RUN_OPTION_PREFIXES)]
    if len(parts) < 2:
        return None
    return "/".join([parts[0]] + parts[2:]), parts[1]


def load_samples(path):
    """Returns ({case: {implementation: [nanoseconds per iteration, ...]}}, [(case, implementation)]
    of runs that reported an error), cases in the order they first appear."""
    with open(path, encoding="utf-8") as results_file:
        results = json.load(results_file)

    samples = {}
    failed = []
    for entry in results.get("benchmarks", []):
        if entry.get("run_type") == "aggregate":
            continue
        split = split_name(entry.get("run_name", entry["name"]))
        if split is None:
            continue
        case, implementation = split
        if entry.get("error_occurred"):
            failed.append((case, implementation, entry.get("error_message", "error")))
            continue
        unit = TIME_UNIT_NANOSECONDS[entry.get("time_unit", "ns")]
        samples.setdefault(case, {}).setdefault(implementation, []).append(entry["real_time"] * unit)
    return samples, failed


def summarise(times):
    """(median, spread text): the spread is the fastest and slowest repetition against the median."""
    median = statistics.median(times)
    if len(times) < 2 or median <= 0:
        return median, f"n={len(times)}"
    low = (min(times) / median - 1) * 100
    high = (max(times) / median - 1) * 100
    return median, f"{low:+.1f}%/{high:+.1f}% n={len(times)}"


def format_time(nanoseconds):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if nanoseconds >= scale:
            return f"{nanoseconds / scale:.3f} {unit}"
    return f"{nanoseconds:.1f} ns"


def print_table(header, rows, markdown):
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join("---" for _ in header) + "|")
        for row in rows:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(row[column]) for row in rows + [header]) for column in range(len(header))]
    line = "  ".join(f"{{:<{width}}}" for width in widths)
    print(line.format(*header))
    print(line.format(*("-" * width for width in widths)))
    for row in rows:
        print(line.format(*row))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="JSON written by --benchmark_out=... --benchmark_out_format=json")
    parser.add_argument("--engine", default="engine", help="implementation name of the engine's cases")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    arguments = parser.parse_args()

    try:
        samples, failed = load_samples(arguments.results)
    except (OSError, ValueError, KeyError) as error:
        print(f"compare_ratios: cannot read {arguments.results}: {error}", file=sys.stderr)
        return 1

    rows = []
    unpaired = []
    for case in sorted(samples):
        implementations = samples[case]
        anchors = sorted((name for name in implementations if name != arguments.engine),
                         key=lambda name: (name != "glibc", name))
        if arguments.engine not in implementations:
            unpaired.append(f"{case}: {', '.join(anchors)} without an {arguments.engine} result")
            continue
        if not anchors:
            unpaired.append(f"{case}: {arguments.engine} without an anchor")
            continue
        engine_time, engine_spread = summarise(implementations[arguments.engine])
        for anchor in anchors:
            anchor_time, anchor_spread = summarise(implementations[anchor])
            rows.append((case, anchor, format_time(engine_time), engine_spread, format_time(anchor_time),
                         anchor_spread, f"{engine_time / anchor_time:.2f}"))

    if rows:
        header = ("case", "anchor", "engine median", "spread", "anchor median", "spread", "engine/anchor")
        print_table(header, rows, arguments.markdown)
    for case, implementation, message in failed:
        print(f"compare_ratios: {case}/{implementation} failed: {message}", file=sys.stderr)
    for line in unpaired:
        print(f"compare_ratios: unpaired: {line}", file=sys.stderr)
    if not rows:
        print("compare_ratios: no engine/anchor pairs in the results", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
