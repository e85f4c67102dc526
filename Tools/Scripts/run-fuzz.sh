#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build (the names and programs of build/fuzz/fuzz-targets.txt)
# for a fixed slice, starting from its seed corpus Tools/Fuzz/Corpus/<Name>/, as many at once as
# there are processors. New inputs a run finds go to a temporary folder and are dropped. A target
# that finds a crash, a leak, a hang or a huge allocation fails the run: its input is kept as
# build/fuzz/findings/<Name>-<kind>-<hash> and the end of its log is printed.
# Usage: run-fuzz.sh [seconds per target, default 4]
# MOXEL_FUZZ_SEED picks libFuzzer's random seed (default 1, so that runs of CI are alike; 0 for a
# new one each run); MOXEL_FUZZ_JOBS how many targets run at once.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-4}
list=build/fuzz/fuzz-targets.txt
if [ ! -f "$list" ]; then
    echo "run-fuzz.sh: $list is missing; build the fuzz preset first" >&2
    exit 2
fi
findings=build/fuzz/findings
mkdir -p "$findings"
work=$(mktemp -d /tmp/moxel-fuzz-XXXXXX)
trap 'rm -rf "$work"' EXIT

run_target() {
    local name=$1 program=$2
    local corpus=Tools/Fuzz/Corpus/$name
    mkdir -p "$work/$name"
    [ -d "$corpus" ] || corpus=
    # -rss_limit_mb also bounds every single allocation; -timeout marks an input that runs on as
    # a hang.
    if "$program" -max_total_time="$seconds" -seed="${MOXEL_FUZZ_SEED:-1}" -rss_limit_mb=1024 -timeout=20 \
        -print_final_stats=1 -artifact_prefix="$findings/$name-" "$work/$name" $corpus >"$work/$name.log" 2>&1; then
        echo "   $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') inputs"
    else
        echo "== $name found a fault:"
        tail -40 "$work/$name.log"
        return 1
    fi
}
export -f run_target
export seconds work findings

status=0
awk '{ print $1; print $2 }' "$list" | xargs -n 2 -P "${MOXEL_FUZZ_JOBS:-$(nproc)}" bash -c 'run_target "$@"' _ || status=1
exit $status
