#!/usr/bin/env bash
# Installs what the benchmarks need, builds the bench preset, runs the core runtime and math
# benchmarks with JSON output and prints the engine/anchor time ratios of each.
# Usage: Tools/Benchmarks/run.sh [extra Google Benchmark arguments, e.g. --benchmark_filter=Cross]
# MOXEL_BENCH_BUILD_DIR picks another build directory (default: build/bench, the preset's own).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"

bash Tools/Scripts/install-dependencies.sh libbenchmark-dev libmimalloc-dev libjemalloc-dev libtbb-dev libconcurrentqueue-dev libmeshoptimizer-dev \
    libxxhash-dev libfmt-dev

build_dir="${MOXEL_BENCH_BUILD_DIR:-$root/build/bench}"
cmake --preset bench -B "$build_dir" -DMOXEL_WERROR=ON >/dev/null
cmake --build "$build_dir" --target CoreRuntimeBenchmarks MathBenchmarks GeometryBenchmarks -j "${MOXEL_BUILD_JOBS:-4}"

# jemalloc keeps its per-thread data in static TLS; a library opened with dlopen after start-up
# gets static TLS only from the surplus glibc reserves, which must be raised for it.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.rtld.optional_static_tls=16384"

results="$build_dir/CoreRuntimeBenchmarks.json"
"$build_dir/Tools/Benchmarks/CoreRuntimeBenchmarks" \
    --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$results" \
    --benchmark_out_format=json \
    "$@"

echo
echo "Engine time / anchor time (below 1: the engine is faster), from $results:"
python3 Tools/Benchmarks/compare_ratios.py "$results"

# The math cases, with the same arguments; a filter that matches none of them prints no table.
math_results="$build_dir/MathBenchmarks.json"
"$build_dir/Tools/Benchmarks/MathBenchmarks" \
    --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$math_results" \
    --benchmark_out_format=json \
    "$@"

echo
echo "Engine time / anchor time (below 1: the engine is faster), from $math_results:"
python3 Tools/Benchmarks/compare_ratios.py "$math_results" || true

# The geometry cases, with the same arguments.
geometry_results="$build_dir/GeometryBenchmarks.json"
"$build_dir/Tools/Benchmarks/GeometryBenchmarks" \
    --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$geometry_results" \
    --benchmark_out_format=json \
    "$@"

echo
echo "Engine time / anchor time (below 1: the engine is faster), from $geometry_results:"
python3 Tools/Benchmarks/compare_ratios.py "$geometry_results" || true
