#!/usr/bin/env bash
# Installs what the benchmarks need, builds the bench preset, runs every benchmark executable with
# interleaved repetitions and JSON output, and prints the engine/anchor ratio table of each (medians
# with the spread of the repetitions). The tables are also written as Markdown to
# <build>/ratios.md, the form Tools/Benchmarks/README.md keeps.
# Fails when a benchmark executable exits non-zero (a crash, a failed check) or prints no pair.
# Usage: Tools/Benchmarks/run.sh [extra Google Benchmark arguments, e.g. --benchmark_filter=Cross]
# MOXEL_BENCH_BUILD_DIR picks another build directory (default: build/bench, the preset's own);
# MOXEL_BENCH_CPUS pins every executable to those processors with taskset (e.g. 4-7), so that a
# shared machine's other work moves elsewhere; MOXEL_BENCH_REPETITIONS sets the repetitions (5).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"

bash Tools/Scripts/install-dependencies.sh libbenchmark-dev libmimalloc-dev libjemalloc-dev libtbb-dev libconcurrentqueue-dev libmeshoptimizer-dev \
    libxxhash-dev libfmt-dev libflatbuffers-dev libmuparser-dev libnoise-dev godot3-server libsquish-dev libsimdjson-dev libboost-dev libabsl-dev libeigen3-dev libturbojpeg0-dev libpixman-1-dev

build_dir="${MOXEL_BENCH_BUILD_DIR:-$root/build/bench}"
benchmarks=(CoreRuntimeBenchmarks MathBenchmarks GeometryBenchmarks FileSystemBenchmarks BaseClassesBenchmarks PhysicsBenchmarks ScriptingBenchmarks ScriptSerializationBenchmarks JsonUtilityBenchmarks InputBenchmarks ShaderExpressionBenchmarks PlayerBenchmarks PlayerStartupBenchmarks ScriptFrameBenchmarks SceneBenchmarks GfxDeviceBenchmarks GLCallLayerBenchmarks TexturesBenchmarks ShadersBenchmarks PlatformBenchmarks GraphicsBenchmarks)
cmake --preset bench -B "$build_dir" -DMOXEL_WERROR=ON >/dev/null
cmake --build "$build_dir" --target "${benchmarks[@]}" -j "${MOXEL_BUILD_JOBS:-3}"

# jemalloc keeps its per-thread data in static TLS; a library opened with dlopen after start-up
# gets static TLS only from the surplus glibc reserves, which must be raised for it.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.rtld.optional_static_tls=16384"

pin=()
if [ -n "${MOXEL_BENCH_CPUS:-}" ]; then
    pin=(taskset -c "$MOXEL_BENCH_CPUS")
fi

summary="$build_dir/ratios.md"
{
    echo "Taken $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) processors ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
    echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start${MOXEL_BENCH_CPUS:+, pinned to processors $MOXEL_BENCH_CPUS}."
} >"$summary"

failures=()
# Each executable with the same arguments; a filter that matches none of its cases prints no table.
for benchmark in "${benchmarks[@]}"; do
    results="$build_dir/$benchmark.json"
    rm -f "$results"
    status=0
    "${pin[@]}" "$build_dir/Tools/Benchmarks/$benchmark" \
        --benchmark_repetitions="${MOXEL_BENCH_REPETITIONS:-5}" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_display_aggregates_only=true \
        --benchmark_out="$results" \
        --benchmark_out_format=json \
        "$@" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "run.sh: $benchmark exited with status $status" >&2
        failures+=("$benchmark (exit $status)")
        continue
    fi
    if ! python3 -c 'import json, sys; sys.exit(0 if json.load(open(sys.argv[1])).get("benchmarks") else 1)' "$results" 2>/dev/null; then
        echo "run.sh: no case of $benchmark matched"
        continue
    fi
    echo
    echo "Engine time / anchor time (below 1: the engine is faster), from $results:"
    python3 Tools/Benchmarks/compare_ratios.py "$results" || failures+=("$benchmark (no pairs)")
    { echo; echo "### $benchmark"; echo; python3 Tools/Benchmarks/compare_ratios.py --markdown "$results" 2>/dev/null || true; } >>"$summary"
done

echo
echo "Markdown tables: $summary"
if [ ${#failures[@]} -gt 0 ]; then
    echo "run.sh: failed: ${failures[*]}" >&2
    exit 1
fi
