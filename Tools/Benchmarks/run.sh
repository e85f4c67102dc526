#!/usr/bin/env bash
# Installs what the benchmarks need, builds the bench preset, runs every benchmark executable with
# JSON output and prints the engine/anchor time ratios of each.
# Usage: Tools/Benchmarks/run.sh [extra Google Benchmark arguments, e.g. --benchmark_filter=Cross]
# MOXEL_BENCH_BUILD_DIR picks another build directory (default: build/bench, the preset's own).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"

bash Tools/Scripts/install-dependencies.sh libbenchmark-dev libmimalloc-dev libjemalloc-dev libtbb-dev libconcurrentqueue-dev libmeshoptimizer-dev \
    libxxhash-dev libfmt-dev libflatbuffers-dev

build_dir="${MOXEL_BENCH_BUILD_DIR:-$root/build/bench}"
benchmarks=(CoreRuntimeBenchmarks MathBenchmarks GeometryBenchmarks FileSystemBenchmarks BaseClassesBenchmarks)
cmake --preset bench -B "$build_dir" -DMOXEL_WERROR=ON >/dev/null
cmake --build "$build_dir" --target "${benchmarks[@]}" -j "${MOXEL_BUILD_JOBS:-4}"

# jemalloc keeps its per-thread data in static TLS; a library opened with dlopen after start-up
# gets static TLS only from the surplus glibc reserves, which must be raised for it.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.rtld.optional_static_tls=16384"

# Each executable with the same arguments; a filter that matches none of its cases prints no table.
for benchmark in "${benchmarks[@]}"; do
    results="$build_dir/$benchmark.json"
    "$build_dir/Tools/Benchmarks/$benchmark" \
        --benchmark_repetitions=5 \
        --benchmark_enable_random_interleaving=true \
        --benchmark_display_aggregates_only=true \
        --benchmark_out="$results" \
        --benchmark_out_format=json \
        "$@"
    echo
    echo "Engine time / anchor time (below 1: the engine is faster), from $results:"
    python3 Tools/Benchmarks/compare_ratios.py "$results" || true
done
